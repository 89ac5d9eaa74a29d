// The file panel's list of a folder's rows: an icon and a name per row,
// single or multiple selection by mouse and keyboard, its own scrolling
// (wheel, scroll strip, keeping the cursor row in view) and type-ahead.
// While a new folder is being named, an editable row above the others
// holds its name.
#pragma once

#include <string>
#include <vector>

#include "../../interface/View.h"
#include "FilePanelFolder.h"

class BTextControl;

namespace platform::detail {

class FilePanelWindow;

class FilePanelList : public BView {
public:
	FilePanelList(BRect frame, FilePanelWindow* owner, bool multiple);

	void SetEntries(std::vector<FilePanelEntry> entries, const char* note);
	const std::vector<FilePanelEntry>& Entries() const { return fEntries; }
	const std::string& Note() const { return fNote; }
	std::vector<int32> Selection() const;
	void SelectOnly(int32 index);
	int32 IndexOf(const std::string& name) const;

	// The editable row of a folder about to be made: shown with the proposed
	// name selected and the keyboard in it; shown already, it takes the
	// keyboard back with its name as typed.
	void BeginNaming(const std::string& proposal);
	void EndNaming();
	bool IsNaming() const { return fNaming != nullptr; }
	BTextControl* NamingField() const { return fNaming; }
	std::string NamingText() const;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void FrameResized(float width, float height) override;
	void MessageReceived(BMessage* message) override;

	static constexpr float kStripWidth = 14;

private:
	float RowHeight() const;
	float NamingHeight() const;   // the editable row's, 0 when there is none
	float ContentHeight() const;
	void PlaceNamingField();
	BRect ListRect() const;     // inside the frame, left of the scroll strip
	BRect StripRect() const;
	BRect ThumbRect() const;
	float MaxOffset() const;
	void SetOffset(float offset);
	void ScrollToRow(int32 row);
	int32 RowAt(BPoint where) const;
	int32 Modifiers() const;

	void MoveCursor(int32 row, bool extend);
	void SelectRange(int32 from, int32 to);
	void ClearSelection();
	void Changed();
	void TypeAhead(const char* bytes, int32 numBytes);

	void DrawRow(int32 row, BRect rect);
	// text, or as much of its start as fits in width with an ellipsis after it.
	std::string Fitted(const std::string& text, float width) const;
	void DrawIcon(BRect rect, bool folder);
	void DrawStrip();

	FilePanelWindow* fOwner;
	bool fMultiple;
	std::vector<FilePanelEntry> fEntries;
	std::vector<bool> fSelected;
	std::string fNote;
	int32 fCursor = -1;
	int32 fAnchor = -1;
	float fOffset = 0;
	bool fDraggingThumb = false;
	float fThumbGrab = 0;
	std::string fTyped;
	bigtime_t fLastTyped = 0;
	int32 fLastClickRow = -1;   // row of the last press in the list, -1: none
	BTextControl* fNaming = nullptr;   // a child while a new folder is named
};

}  // namespace platform::detail
