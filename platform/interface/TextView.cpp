/*
 * Implements an editable, selectable text view on top of a TextLayout that holds the bytes and the
 * wrapped lines. Edits pass through InsertText or DeleteText, which change the layout, carry the
 * selection offsets along and finish in TextChanged to refresh the scroll bars and redraw.
 * TextKeys and TextClicks work out what a key press or a multiple click means as offsets, and the
 * view then applies them; drawing hands a snapshot of the state to TextPainter. The selection is
 * kept sorted in fSelStart and fSelEnd, with fAnchor marking the end that stays put while the
 * other end is the caret. Only the user's paths check fEditable and the byte limit, so the program
 * can change a read-only view.
 */
#include "TextView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../app/AppDefs.h"
#include "../app/Message.h"
#include "InterfaceDefs.h"
#include "ScrollBar.h"
#include "Window.h"
#include "detail/TextClicks.h"
#include "detail/TextKeys.h"
#include "detail/TextLayout.h"
#include "detail/TextPainter.h"
#include "detail/ViewDrawing.h"

using platform::detail::kWheelLines;
using platform::detail::TextClicks;
using platform::detail::TextKeys;

namespace {

// UTF-8 continuation bytes have the top bits 10: 0xA9 masked gives 0x80 and matches, while the
// lead byte 0xC3 gives 0xC0 and does not.
bool IsContinuationByte(char byte)
{
	return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

int32 LengthOf(const char* text)
{
	return text != nullptr ? static_cast<int32>(strlen(text)) : 0;
}

}  // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
	uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fLayout(std::make_unique<platform::detail::TextLayout>()),
	  fTextRect(textRect)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	fTextColor = ui_color(B_DOCUMENT_TEXT_COLOR);
	// The layout needs its wrap width before text arrives. The scroll bars wait until
	// AttachedToWindow.
	UpdateWrap();
}

BTextView::~BTextView()
{
	// The bars outlive the text view inside a scroll view; they must not
	// scroll a view that is gone.
	for (orientation direction : {B_VERTICAL, B_HORIZONTAL}) {
		// A bar that has since been pointed at another view keeps that target.
		if (BScrollBar* bar = ScrollBar(direction); bar != nullptr && bar->Target() == this)
			bar->SetTarget(nullptr);
	}
}

// ---- text ------------------------------------------------------------------

void BTextView::SetText(const char* text)
{
	SetText(text, LengthOf(text));
}

void BTextView::SetText(const char* text, int32 length)
{
	// The length is only an upper limit, as the text also ends at its first zero byte: "abc\0def"
	// with length 7 sets three bytes. Null text or a negative length empties the view.
	if (text == nullptr || length < 0)
		length = 0;
	else
		length = static_cast<int32>(strnlen(text, static_cast<size_t>(length)));
	if (TextLength() > 0)
		DeleteText(0, TextLength());
	if (length > 0)
		InsertText(text, length, 0);
	// Inserting at 0 pushed the selection offsets behind the new text, so they are brought back to
	// the beginning.
	Select(0, 0);
	ScrollTo(BPoint(0, 0));
}

void BTextView::Insert(const char* text)
{
	Insert(text, LengthOf(text));
}

void BTextView::Insert(const char* text, int32 length)
{
	// The selected text is not replaced. It stays selected and moves behind the insertion.
	Insert(fSelStart, text, length);
}

void BTextView::Insert(int32 offset, const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return;
	InsertText(text, length, std::clamp(offset, 0, TextLength()));
}

void BTextView::Delete()
{
	if (fSelStart != fSelEnd)
		DeleteText(fSelStart, fSelEnd);
}

void BTextView::Delete(int32 startOffset, int32 endOffset)
{
	const int32 length = TextLength();
	startOffset = std::clamp(startOffset, 0, length);
	endOffset = std::clamp(endOffset, 0, length);
	// A reversed range deletes nothing, whereas Select swaps its ends.
	if (startOffset < endOffset)
		DeleteText(startOffset, endOffset);
}

const char* BTextView::Text() const
{
	return fLayout->Text();
}

int32 BTextView::TextLength() const
{
	return fLayout->Length();
}

// The buffer must have room for the clamped length plus the closing zero byte. With 10 bytes of
// text, offset 8 and length 5 copy two bytes and put the zero at buffer[2].
void BTextView::GetText(int32 offset, int32 length, char* buffer) const
{
	if (buffer == nullptr)
		return;
	const int32 total = TextLength();
	// The offset is clamped first so that total - offset cannot be negative when it serves as the
	// upper bound below.
	offset = std::clamp(offset, 0, total);
	length = std::clamp(length, 0, total - offset);
	memcpy(buffer, Text() + offset, static_cast<size_t>(length));
	buffer[length] = '\0';
}

char BTextView::ByteAt(int32 offset) const
{
	return fLayout->ByteAt(offset);
}

// Neither fEditable nor fMaxBytes is checked here; ReplaceSelection does that for typing and
// pasting.
void BTextView::InsertText(const char* text, int32 length, int32 offset)
{
	if (text == nullptr || length <= 0)
		return;
	offset = std::clamp(offset, 0, TextLength());
	fLayout->Replace(offset, offset, text, length);
	// What lies behind the insertion moves with it; an insertion at the
	// selection's start pushes the whole selection, so the insertion point
	// ends up past the new text.
	if (offset <= fSelStart)
		fSelStart += length;
	// Text put inside the selection or right at its end widens it: 3..5 with two bytes inserted at
	// 5 becomes 3..7.
	if (offset <= fSelEnd)
		fSelEnd += length;
	if (offset <= fAnchor)
		fAnchor += length;
	TextChanged();
}

void BTextView::DeleteText(int32 fromOffset, int32 toOffset)
{
	const int32 total = TextLength();
	fromOffset = std::clamp(fromOffset, 0, total);
	toOffset = std::clamp(toOffset, 0, total);
	if (fromOffset >= toOffset)
		return;
	fLayout->Replace(fromOffset, toOffset, nullptr, 0);
	// Offsets behind the deleted range move back by its length, and those inside it drop to its
	// start. After deleting 4..8, offset 10 becomes 6, 6 becomes 4 and 2 stays.
	auto follow = [fromOffset, toOffset](int32& offset) {
		if (offset >= toOffset)
			offset -= toOffset - fromOffset;
		else if (offset > fromOffset)
			offset = fromOffset;
	};
	follow(fSelStart);
	follow(fSelEnd);
	follow(fAnchor);
	TextChanged();
}

// ---- lines -----------------------------------------------------------------

int32 BTextView::CountLines() const
{
	return fLayout->CountLines();
}

int32 BTextView::CurrentLine() const
{
	return fLayout->LineAt(fSelStart);
}

int32 BTextView::OffsetAt(int32 line) const
{
	return fLayout->LineStart(line);
}

int32 BTextView::OffsetAt(BPoint point) const
{
	// The line has to be found first, because the alignment shift taken off x differs from line to
	// line. PointAt adds the same shift back.
	const int32 line = LineAtY(point.y);
	return fLayout->OffsetAtX(line, point.x - fTextRect.left - LineLeft(line));
}

int32 BTextView::LineAt(int32 offset) const
{
	return fLayout->LineAt(offset);
}

BPoint BTextView::PointAt(int32 offset, float* height) const
{
	const int32 line = fLayout->LineAt(offset);
	if (height != nullptr)
		*height = fLayout->LineHeight();
	return BPoint(fTextRect.left + LineLeft(line) + fLayout->XAt(offset),
		fTextRect.top + line * fLayout->LineHeight());
}

float BTextView::LineHeight(int32) const
{
	return fLayout->LineHeight();
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const
{
	const int32 count = CountLines();
	startLine = std::clamp(startLine, 0, count - 1);
	endLine = std::clamp(endLine, 0, count - 1);
	if (endLine < startLine)
		return 0;
	return (endLine - startLine + 1) * fLayout->LineHeight();
}

int32 BTextView::LineAtY(float y) const
{
	const float relative = (y - fTextRect.top) / fLayout->LineHeight();
	if (!(relative > 0))
		return 0;
	const int32 count = CountLines();
	if (relative >= count)
		return count - 1;
	return static_cast<int32>(relative);
}

float BTextView::LineLeft(int32 line) const
{
	return fLayout->AlignedLeft(line, fTextRect.Width(), fAlignment);
}

// ---- selection -------------------------------------------------------------

void BTextView::Select(int32 startOffset, int32 endOffset)
{
	const int32 length = TextLength();
	startOffset = std::clamp(startOffset, 0, length);
	endOffset = std::clamp(endOffset, 0, length);
	if (startOffset > endOffset)
		std::swap(startOffset, endOffset);
	SetSelection(startOffset, endOffset);
}

// The anchor may lie behind the caret: anchor 9 and caret 4 select 4..9, and CaretOffset then
// returns 4. Callers must pass offsets already within the text, since nothing is clamped here.
void BTextView::SetSelection(int32 anchor, int32 caret)
{
	const int32 start = std::min(anchor, caret);
	const int32 end = std::max(anchor, caret);
	const bool changed = start != fSelStart || end != fSelEnd;
	fSelStart = start;
	fSelEnd = end;
	fAnchor = anchor;
	// The caret shows at once after a move instead of staying hidden until the next blink.
	fCaretVisible = true;
	if (changed && (fSelectable || fEditable))
		Invalidate();
}

void BTextView::SelectAll()
{
	Select(0, TextLength());
}

void BTextView::GetSelection(int32* start, int32* end) const
{
	if (start != nullptr)
		*start = fSelStart;
	if (end != nullptr)
		*end = fSelEnd;
}

void BTextView::Clear()
{
	Delete();
}

void BTextView::Cut()
{
	if (!fEditable || fSelStart == fSelEnd)
		return;
	Copy();
	Delete();
	ScrollToSelection();
}

void BTextView::Copy()
{
	// Copying an empty selection leaves the clipboard as it was.
	if (fSelStart == fSelEnd)
		return;
	platform::detail::SetClipboardText(std::string(Text() + fSelStart, fSelEnd - fSelStart));
}

void BTextView::Paste()
{
	if (!fEditable)
		return;
	const std::string text = platform::detail::ClipboardText();
	ReplaceSelection(text.data(), static_cast<int32>(text.size()));
}

bool BTextView::AcceptsPaste() const
{
	return fEditable && !platform::detail::ClipboardText().empty();
}

int32 BTextView::CaretOffset() const
{
	return fAnchor == fSelStart ? fSelEnd : fSelStart;
}

// ---- settings --------------------------------------------------------------

void BTextView::MakeSelectable(bool selectable)
{
	if (selectable == fSelectable)
		return;
	fSelectable = selectable;
	// Ends a drag in progress, which would otherwise go on changing the selection.
	if (!selectable)
		fTracking = false;
	Invalidate();
}

void BTextView::MakeEditable(bool editable)
{
	if (editable == fEditable)
		return;
	fEditable = editable;
	Invalidate();
}

void BTextView::SetWordWrap(bool wrap)
{
	if (wrap == fWordWrap)
		return;
	fWordWrap = wrap;
	UpdateWrap();
	TextChanged();
}

void BTextView::SetMaxBytes(int32 max)
{
	// Text already longer than the new limit is kept; the limit counts only for later typing and
	// pasting.
	fMaxBytes = std::max(0, max);
}

void BTextView::SetAlignment(alignment flag)
{
	if (flag == fAlignment)
		return;
	fAlignment = flag;
	Invalidate();
}

void BTextView::SetTextRect(BRect rect)
{
	fTextRect = rect;
	UpdateWrap();
	TextChanged();
}

// Does not redraw or touch the scroll bars, so callers that change a shown view follow it with
// TextChanged.
void BTextView::UpdateWrap()
{
	fLayout->SetWrap(fWordWrap, fTextRect.Width());
}

void BTextView::SetFontAndColor(const BFont* font, const rgb_color* color)
{
	if (font != nullptr) {
		SetFont(font);
		// The layout measures with its own font settings, so it must be told along with the view
		// or lines and drawing would disagree.
		fLayout->SetFont(font->Family(), font->Size(), font->IsBold());
	}
	if (color != nullptr)
		fTextColor = *color;
	TextChanged();
}

// ---- scrolling -------------------------------------------------------------

void BTextView::ScrollToSelection()
{
	ScrollToOffset(CaretOffset());
}

void BTextView::ScrollToOffset(int32 offset)
{
	const BRect bounds = Bounds();
	const int32 line = fLayout->LineAt(offset);
	const float top = fTextRect.top + line * fLayout->LineHeight();
	const float bottom = top + fLayout->LineHeight() - 1;
	float y = bounds.top;
	if (bottom > bounds.bottom)
		y = bottom - bounds.Height();
	// Tested after the bottom edge so that the top of the line wins when the view is shorter than
	// one line.
	if (top < y)
		y = top;
	y = std::max(0.0f, y);

	float x = bounds.left;
	// Wrapped text keeps its horizontal position; only unwrapped lines are followed sideways.
	if (!fWordWrap) {
		const float caret = PointAt(offset).x;
		if (caret > bounds.right)
			x = caret - bounds.Width();
		if (caret < x)
			x = caret;
		x = std::max(0.0f, std::floor(x));
	}
	if (y != bounds.top || x != bounds.left)
		ScrollTo(BPoint(x, y));
}

float BTextView::ContentHeight() const
{
	// As much room below the text as the text rect leaves above it.
	return fTextRect.top * 2 + CountLines() * fLayout->LineHeight();
}

void BTextView::UpdateScrollBars()
{
	const BRect bounds = Bounds();
	if (BScrollBar* bar = ScrollBar(B_VERTICAL); bar != nullptr) {
		// Rect edges are inclusive, so the visible extent is one more than Height(). Content of
		// 500 with 200 visible gives a proportion of 0.4 and a range of 0..300.
		const float visible = bounds.Height() + 1;
		const float content = ContentHeight();
		// The large step is a page less one line, so a line of context stays in view, and it is at
		// least one line in a tiny view.
		bar->SetSteps(fLayout->LineHeight(), std::max(fLayout->LineHeight(), visible - fLayout->LineHeight()));
		bar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1.0f);
		bar->SetRange(0, std::max(0.0f, std::ceil(content - visible)));
	}
	if (BScrollBar* bar = ScrollBar(B_HORIZONTAL); bar != nullptr) {
		const float visible = bounds.Width() + 1;
		// Wrapped text cannot need more than its text rect. Unwrapped text may be as wide as its
		// longest line, with the left margin repeated on the right.
		const float content = fWordWrap ? fTextRect.right + 1
			: std::max(fTextRect.right + 1, fTextRect.left * 2 + fLayout->WidestLine());
		bar->SetSteps(fLayout->LineHeight(), std::max(fLayout->LineHeight(), visible / 2));
		bar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1.0f);
		bar->SetRange(0, std::max(0.0f, std::ceil(content - visible)));
	}
}

void BTextView::TextChanged()
{
	UpdateScrollBars();
	Invalidate();
}

void BTextView::ScrollByWheel(float delta)
{
	const BRect bounds = Bounds();
	// The same limit as the vertical bar's range, computed here because the view may have no bar.
	const float most = std::max(0.0f, std::ceil(ContentHeight() - bounds.Height() - 1));
	const float y = std::clamp(bounds.top + delta * kWheelLines * fLayout->LineHeight(), 0.0f, most);
	if (y != bounds.top)
		ScrollTo(BPoint(bounds.left, y));
}

// ---- hooks -----------------------------------------------------------------

void BTextView::AttachedToWindow()
{
	BView::AttachedToWindow();
	UpdateScrollBars();
}

void BTextView::DetachedFromWindow()
{
	// A leftover flag would let mouse moves select text after the view is attached again.
	fTracking = false;
	BView::DetachedFromWindow();
}

void BTextView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	// The wrap width comes from the text rect, not the frame, so resizing changes the bars but not
	// the lines.
	UpdateScrollBars();
}

void BTextView::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	fCaretVisible = true;
	Invalidate();
}

void BTextView::Pulse()
{
	if (!IsFocus() || !fEditable || fSelStart != fSelEnd)
		return;
	fCaretVisible = !fCaretVisible;
	Invalidate(CaretRect());
}

void BTextView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = Frame().Width();
	// A frame's height is one less than the rows it covers: content of 80 gives 79.
	if (height != nullptr)
		*height = std::ceil(ContentHeight()) - 1;
}

void BTextView::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_CUT:
			// Cut and Paste test fEditable themselves.
			if (fSelectable)
				Cut();
			return;
		case B_COPY:
			if (fSelectable)
				Copy();
			return;
		case B_PASTE:
			Paste();
			return;
		case B_SELECT_ALL:
			if (fSelectable)
				SelectAll();
			return;
		case B_MOUSE_WHEEL_CHANGED:
			// With a vertical bar present, the wheel message is left to BView.
			if (ScrollBar(B_VERTICAL) == nullptr) {
				float delta = 0;
				message->FindFloat("be:wheel_delta_y", &delta);
				ScrollByWheel(delta);
				return;
			}
			break;
		default:
			break;
	}
	BView::MessageReceived(message);
}

// ---- drawing ---------------------------------------------------------------

bool BTextView::ShowsCaret() const
{
	if (!fEditable || fSelStart != fSelEnd || !IsFocus())
		return false;
	// Without B_PULSE_NEEDED no pulses come to toggle fCaretVisible, so the caret is shown
	// steadily.
	return fCaretVisible || (Flags() & B_PULSE_NEEDED) == 0;
}

BRect BTextView::CaretRect() const
{
	const BPoint where = PointAt(fSelStart);
	// Takes in one column on either side of the caret: an x of 20.6 gives 19..21.
	return BRect(std::floor(where.x) - 1, where.y, std::floor(where.x) + 1,
		where.y + fLayout->LineHeight() - 1);
}

void BTextView::Draw(BRect updateRect)
{
	cairo_t* cairo = platform::detail::CairoFor(this);
	if (cairo == nullptr)
		return;
	const BRect visible = updateRect & Bounds();
	platform::detail::TextPaintState state;
	state.layout = fLayout.get();
	state.textRect = fTextRect;
	state.align = fAlignment;
	state.bounds = Bounds();
	// Only lines touching the update area are handed on, which keeps small redraws cheap in long
	// texts.
	state.firstLine = LineAtY(visible.top);
	state.lastLine = LineAtY(visible.bottom);
	state.selStart = fSelStart;
	state.selEnd = fSelEnd;
	state.showSelection = fSelectable && fSelStart != fSelEnd;
	state.showCaret = ShowsCaret();
	if (state.showCaret)
		state.caret = PointAt(fSelStart);
	state.background = ViewColor();
	state.text = fTextColor;
	platform::detail::TextPainter(state).Paint(cairo, updateRect);
}

// ---- keyboard --------------------------------------------------------------

uint32 BTextView::CurrentModifiers() const
{
	// The current message holds the modifiers from when the event happened; modifiers() reads the
	// keyboard now and is only the fallback.
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr) {
		int32 value = 0;
		if (Window()->CurrentMessage()->FindInt32("modifiers", &value) == B_OK)
			return static_cast<uint32>(value);
	}
	return modifiers();
}

int32 BTextView::CurrentClicks() const
{
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr) {
		int32 clicks = 1;
		if (Window()->CurrentMessage()->FindInt32("clicks", &clicks) == B_OK)
			return std::max(1, clicks);
	}
	return 1;
}

// A snapshot of what TextKeys needs to choose an outcome; KeyDown applies that outcome to the
// view.
platform::detail::TextKeyState BTextView::KeyState() const
{
	platform::detail::TextKeyState state;
	state.layout = fLayout.get();
	state.selStart = fSelStart;
	state.selEnd = fSelEnd;
	state.anchor = fAnchor;
	state.goalX = fGoalX;
	state.textRect = fTextRect;
	state.align = fAlignment;
	state.bounds = Bounds();
	state.contentHeight = ContentHeight();
	state.editable = fEditable;
	state.selectable = fSelectable;
	return state;
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (bytes == nullptr || numBytes <= 0)
		return;
	const platform::detail::TextKeyState state = KeyState();
	// The first byte alone decides the action, but kType inserts all numBytes, so a multi-byte
	// character goes in whole.
	const TextKeys::Outcome outcome = TextKeys(state).Key(bytes[0], CurrentModifiers());
	fGoalX = outcome.goalX;
	switch (outcome.action) {
		case TextKeys::kPassOn:
			BView::KeyDown(bytes, numBytes);
			return;
		case TextKeys::kNothing:
			return;
		case TextKeys::kType:
			ReplaceSelection(bytes, numBytes);
			return;
		case TextKeys::kDelete:
			if (outcome.from != outcome.to)
				DeleteText(outcome.from, outcome.to);
			// The deleted range may differ from the selection, so caret and anchor are joined
			// explicitly at what is now the selection's start.
			SetSelection(fSelStart, fSelStart);
			ScrollToSelection();
			return;
		case TextKeys::kMove:
			// For a move, from is the anchor and to is the caret, so from may be the larger.
			SetSelection(outcome.from, outcome.to);
			ScrollToOffset(outcome.to);
			return;
		case TextKeys::kScroll:
			ScrollByWheel(outcome.wheel);
			return;
		case TextKeys::kSelectAll:
			SelectAll();
			return;
		case TextKeys::kCopy:
			Copy();
			return;
		case TextKeys::kCut:
			Cut();
			return;
		case TextKeys::kPaste:
			Paste();
			return;
	}
}

int32 BTextView::FitToMaxBytes(const char* text, int32 length) const
{
	// Counts the text as if the selection were already gone. A limit of 10 with 9 bytes, 2 of them
	// selected, leaves room for 3. Text already over the limit leaves room for 0.
	const int64 kept = static_cast<int64>(TextLength()) - (fSelEnd - fSelStart);
	const int64 room = std::max<int64>(0, static_cast<int64>(fMaxBytes) - kept);
	if (length <= room)
		return length;
	// With room for 3, "ab€" is five bytes; text[3] is a continuation byte, so the cut steps back
	// to 2 and only "ab" is kept. Reading text[cut] stays in range because room is less than
	// length here.
	int32 cut = static_cast<int32>(room);
	// Cut before the character that would not fit whole.
	while (cut > 0 && IsContinuationByte(text[cut]))
		cut--;
	return cut;
}

void BTextView::ReplaceSelection(const char* text, int32 length)
{
	if (!fEditable || text == nullptr || length < 0)
		return;
	length = FitToMaxBytes(text, length);
	if (length == 0)
		return;   // nothing of the new text fits: keep what is selected
	// Remembered because InsertText moves fSelStart past the new text. Deleting the selection
	// leaves this offset valid.
	const int32 at = fSelStart;
	if (fSelStart != fSelEnd)
		DeleteText(fSelStart, fSelEnd);
	InsertText(text, length, at);
	SetSelection(at + length, at + length);
	fGoalX = -1;
	ScrollToSelection();
}

// ---- mouse -----------------------------------------------------------------

void BTextView::MouseDown(BPoint where)
{
	if (!fSelectable && !fEditable)
		return;
	if (!IsFocus())
		MakeFocus(true);
	const int32 offset = OffsetAt(where);
	fGoalX = -1;
	// An editable view that is not selectable only gets its caret placed, and no drag begins.
	if (!fSelectable) {
		SetSelection(offset, offset);
		return;
	}
	// Four or more clicks count as three.
	fClickMode = std::min(3, CurrentClicks());
	if (fClickMode > 1) {
		// The word or line first clicked is remembered so that TrackMouse can extend from it as a
		// whole.
		TextClicks(*fLayout).RangeAt(fClickMode, offset, &fClickStart, &fClickEnd);
		SetSelection(fClickStart, fClickEnd);
	} else if ((CurrentModifiers() & B_SHIFT_KEY) != 0) {
		// Shift keeps the old anchor: with the anchor at 3, a click at 12 selects 3..12.
		SetSelection(fAnchor, offset);
	} else {
		SetSelection(offset, offset);
	}
	fTracking = true;
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fTracking)
		return;
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr) {
		int32 buttons = 0;
		// A move with no button held means the release was not seen here, so the drag ends without
		// changing the selection.
		if (Window()->CurrentMessage()->FindInt32("buttons", &buttons) == B_OK && buttons == 0) {
			fTracking = false;
			return;
		}
	}
	TrackMouse(where);
}

void BTextView::MouseUp(BPoint where)
{
	// The release point still counts, even if no move was reported there.
	if (fTracking)
		TrackMouse(where);
	fTracking = false;
}

void BTextView::TrackMouse(BPoint where)
{
	const int32 offset = OffsetAt(where);
	const auto [anchor, caret] = TextClicks(*fLayout).Drag(fClickMode, offset, fClickStart,
		fClickEnd, fAnchor);
	SetSelection(anchor, caret);
	// Follows the pointer rather than the caret, which can jump to the far end of a word or line.
	ScrollToOffset(offset);
}
