// The main window: the resource file that is open, the storage mode, the file
// panels, and the road from a chosen image to a stored resource.
#pragma once

#include <textwindow/WTextWindow.h>

class BFilePanel;
class BMenuItem;
class BMessage;
class BResources;
class BView;

enum : uint32 {
	kMsgNewResource = 'rNew',
	kMsgOpenResource = 'rOpn',
	kMsgCloseResource = 'rCls',
	kMsgToggleType = 'rTyp',
	kMsgArchive = 'ARCV',
};

class TSWindow : public WTextWindow {
public:
	TSWindow(BRect frame, const char* title);
	~TSWindow() override;

	void MessageReceived(BMessage* message) override;
	void MenusBeginning() override;

	void OpenFile(BMessage* message);
	void SaveAsFile(BMessage* message);
	void ListResources(const char* name);
	bool ShowResource(int32 index);
	void GetBitmap(BMessage* message);
	void AddBitmap(int32 id, const char* name);

private:
	BFilePanel* fOpenPanel;
	BFilePanel* fSavePanel;
	BResources* fResources;
	BMenuItem* fNewItem;
	BMenuItem* fOpenItem;
	BMenuItem* fAddItem;
	BMenuItem* fCloseItem;
	BMenuItem* fTypeItem;
	BMessage* fArchive;
	BView* fPictureView;
	int32 fCount;
	bool fBitmapMode;

	void BuildFileMenu();
	void BuildDataMenu();
	void BuildPanels();
	void ReleaseResources();
	void ToggleMode();

	// Shows a modal alert with one "OK"; waits until it is dismissed unless
	// told not to.
	static void Alert(const char* title, const char* text, bool wait = true);
};
