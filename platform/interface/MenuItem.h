// One entry of a menu: a label, a message sent when chosen, an optional
// keyboard shortcut, or a submenu.
#pragma once

#include <string>

#include "../app/Invoker.h"
#include "../support/Rect.h"

class BMenu;
class BMessage;
class BView;

class BMenuItem : public BInvoker {
public:
	// message is owned by the item; shortcut 0 means none. modifiers are
	// added to B_COMMAND_KEY, which a shortcut always needs.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);   // owns the submenu
	~BMenuItem() override;

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	virtual void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = nullptr) const;
	BMenu* Submenu() const { return fSubmenu; }
	BMenu* Menu() const { return fMenu; }
	BRect Frame() const { return fFrame; }   // in the menu's coordinates
	bool IsSelected() const { return fSelected; }
	virtual bool IsSeparator() const { return false; }

	// Posts a copy of the message to the target (the menu's window when none
	// was set).
	status_t Invoke(BMessage* message = nullptr) override;

	// Drawing and sizing, used by the menu.
	virtual void GetContentSize(float* width, float* height);
	virtual void DrawContent();
	virtual void Draw();

private:
	friend class BMenu;

	std::string fLabel;
	BMenu* fSubmenu = nullptr;
	BMenu* fMenu = nullptr;
	BRect fFrame;
	char fShortcut = 0;
	uint32 fModifiers = 0;
	bool fEnabled = true;
	bool fMarked = false;
	bool fSelected = false;
};
