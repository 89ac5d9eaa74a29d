// Multi-line UTF-8 text with wrapping, selection, editing and the clipboard.
// Offsets are byte offsets. Lines are the wrapped lines of the text rect's
// width; CountLines and OffsetAt are constant time after a change.
#pragma once

#include <memory>
#include <string>

#include "View.h"

namespace platform::detail {
class TextLayout;
struct TextKeyState;
}

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	~BTextView() override;

	// Text
	void SetText(const char* text);
	void SetText(const char* text, int32 length);
	// At the insertion point (the selection's start); the point moves past the text.
	void Insert(const char* text);
	void Insert(const char* text, int32 length);
	void Insert(int32 offset, const char* text, int32 length);
	void Delete();                          // the selection
	void Delete(int32 startOffset, int32 endOffset);
	const char* Text() const;
	int32 TextLength() const;
	void GetText(int32 offset, int32 length, char* buffer) const;
	char ByteAt(int32 offset) const;

	// Lines
	int32 CountLines() const;
	int32 CurrentLine() const;
	int32 OffsetAt(int32 line) const;     // where the line begins (TextLength for line >= count)
	int32 OffsetAt(BPoint point) const;
	int32 LineAt(int32 offset) const;
	BPoint PointAt(int32 offset, float* height = nullptr) const;
	float LineHeight(int32 line = 0) const;
	float TextHeight(int32 startLine, int32 endLine) const;

	// Selection. The program may always select; while not selectable the
	// user cannot, and the selection is not highlighted.
	void Select(int32 startOffset, int32 endOffset);
	void SelectAll();
	void GetSelection(int32* start, int32* end) const;
	void Clear();   // deletes the selection
	void Cut();
	void Copy();
	void Paste();
	bool AcceptsPaste() const;

	// Settings
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const { return fSelectable; }
	void MakeEditable(bool editable = true);
	bool IsEditable() const { return fEditable; }
	void SetWordWrap(bool wrap);
	bool DoesWordWrap() const { return fWordWrap; }
	void SetMaxBytes(int32 max);   // limits typing and pasting; never splits a character
	int32 MaxBytes() const { return fMaxBytes; }
	void SetAlignment(alignment flag);
	alignment Alignment() const { return fAlignment; }
	BRect TextRect() const { return fTextRect; }
	void SetTextRect(BRect rect);
	void ScrollToSelection();
	void ScrollToOffset(int32 offset);
	void SetFontAndColor(const BFont* font, const rgb_color* color = nullptr);

	// Hooks
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void FrameResized(float width, float height) override;
	void Pulse() override;
	void MessageReceived(BMessage* message) override;
	void GetPreferredSize(float* width, float* height) override;

protected:
	// Every change to the text passes through these two.
	virtual void InsertText(const char* text, int32 length, int32 offset);
	virtual void DeleteText(int32 fromOffset, int32 toOffset);

private:
	// Geometry
	void UpdateWrap();
	void TextChanged();
	void UpdateScrollBars();
	float ContentHeight() const;
	float LineLeft(int32 line) const;   // alignment offset within the text rect
	int32 LineAtY(float y) const;
	BRect CaretRect() const;

	// Drawing
	bool ShowsCaret() const;

	// Editing by the user
	void ReplaceSelection(const char* text, int32 length);
	int32 FitToMaxBytes(const char* text, int32 length) const;
	platform::detail::TextKeyState KeyState() const;   // for TextKeys
	int32 CaretOffset() const;
	void SetSelection(int32 anchor, int32 caret);
	void TrackMouse(BPoint where);
	uint32 CurrentModifiers() const;
	int32 CurrentClicks() const;
	void ScrollByWheel(float delta);

	std::unique_ptr<platform::detail::TextLayout> fLayout;
	BRect fTextRect;
	int32 fSelStart = 0;
	int32 fSelEnd = 0;
	int32 fMaxBytes = INT32_MAX;
	alignment fAlignment = B_ALIGN_LEFT;
	bool fSelectable = true;
	bool fEditable = true;
	bool fWordWrap = true;
	bool fCaretVisible = false;
	bool fTracking = false;
	int32 fAnchor = 0;
	rgb_color fTextColor = {0, 0, 0, 255};
	int32 fClickMode = 1;     // 1 characters, 2 words, 3 lines while dragging
	int32 fClickStart = 0;    // the word or line first clicked
	int32 fClickEnd = 0;
	float fGoalX = -1;        // kept across up and down arrows
};
