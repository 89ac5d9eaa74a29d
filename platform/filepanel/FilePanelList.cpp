/*
 * Draws and drives a scrolling list of files and folders, with a scroll strip at its right and,
 * while a new folder is being named, a text field in a row above the entries. Rows, thumb and
 * field are placed from one offset in pixels, which SetOffset keeps in range. Input that picks a
 * row updates the selection, the cursor (where the arrow keys start) and the anchor (the fixed end
 * of a range), then goes through Changed, which repaints and tells the owning window. Opening the
 * chosen entries and going to the parent folder are left to that window.
 */
#include "detail/FilePanelList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "../app/AppDefs.h"
#include "../app/Message.h"
#include "../interface/ControlLook.h"
#include "../interface/InterfaceDefs.h"
#include "../interface/TextControl.h"
#include "../interface/TextView.h"
#include "../interface/Window.h"
#include "detail/FilePanelWindow.h"

namespace platform::detail {

namespace {

constexpr float kRowPadding = 4;
constexpr float kIconLeft = 6;
constexpr float kIconSize = 14;
// The icon ends at 6 + 14 = 20, which leaves 8 pixels before the name.
constexpr float kNameLeft = 28;
// Kept free between a name and the scroll strip.
constexpr float kNamePadding = 4;
const char* const kEllipsis = "\xE2\x80\xA6";
constexpr float kWheelRows = 3;
// In microseconds, as system_time() counts: one second.
constexpr bigtime_t kTypeAheadPause = 1000000;
// The naming field's frame and margin: its text then starts where the
// names of the rows below it do.
constexpr float kFieldTextInset = 4;

const rgb_color kWhite = {255, 255, 255, 255};

}  // namespace

// The list keeps the owner as a bare pointer and calls it without a null check, so the owner must
// outlive the list. B_FRAME_EVENTS is what brings the FrameResized calls that keep the offset in
// range.
FilePanelList::FilePanelList(BRect frame, FilePanelWindow* owner, bool multiple)
	: BView(frame, "_list_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS),
	  fOwner(owner),
	  fMultiple(multiple)
{
	// The view colour is the rows' background: DrawRow fills a row only when it is selected.
	SetViewColor(kWhite);
}

// Rounded up to whole pixels so that rows meet without gaps: 10.6 + 2.7 + 0.5 gives 14, and 18
// with the padding.
float FilePanelList::RowHeight() const
{
	font_height height;
	GetFontHeight(&height);
	return std::ceil(height.ascent + height.descent + height.leading) + kRowPadding;
}

// A BRect's height is one less than the pixels it covers, hence the + 1 here and wherever a height
// is compared with content. Without a field this is 0, so row positions can add it
// unconditionally.
float FilePanelList::NamingHeight() const
{
	return fNaming != nullptr ? fNaming->Bounds().Height() + 1 : 0;
}

float FilePanelList::ContentHeight() const
{
	return NamingHeight() + RowHeight() * static_cast<float>(fEntries.size());
}

BRect FilePanelList::ListRect() const
{
	BRect rect = Bounds().InsetByCopy(1, 1);
	rect.right -= kStripWidth;
	return rect;
}

// Starts one pixel right of where ListRect ends, inside the same one-pixel border, so a point is
// never in both.
BRect FilePanelList::StripRect() const
{
	BRect rect = Bounds().InsetByCopy(1, 1);
	rect.left = rect.right - kStripWidth + 1;
	return rect;
}

float FilePanelList::MaxOffset() const
{
	return std::max(0.0f, ContentHeight() - (ListRect().Height() + 1));
}

// The thumb's share of the track is the visible share of the content, but at least 16 pixels. With
// a track of 200, 100 visible of 400 and an offset of 150, it is 50 long and starts at (200 - 50)
// * 150 / 300 = 75.
BRect FilePanelList::ThumbRect() const
{
	const BRect strip = StripRect().InsetByCopy(2, 2);
	const float content = ContentHeight();
	const float visible = ListRect().Height() + 1;
	// Besides filling the strip when everything fits, this keeps the division by MaxOffset() below
	// from being one by zero.
	if (content <= visible)
		return strip;
	const float track = strip.Height() + 1;
	const float length = std::max(16.0f, track * visible / content);
	const float top = strip.top + (track - length) * (fOffset / MaxOffset());
	return BRect(strip.left, std::floor(top), strip.right, std::floor(top + length - 1));
}

// Passing the current fOffset clamps it again after the content or the view has changed size. An
// unchanged offset returns early, without moving the field or repainting, so callers that need
// either do it themselves.
void FilePanelList::SetOffset(float offset)
{
	offset = std::clamp(std::round(offset), 0.0f, MaxOffset());
	if (offset == fOffset)
		return;
	fOffset = offset;
	PlaceNamingField();
	Invalidate();
}

// Scrolls no further than it must. With 20-pixel rows, 100 visible, no naming row and offset 0,
// row 7 ends at 160, so the offset becomes 60 and the row sits at the bottom.
void FilePanelList::ScrollToRow(int32 row)
{
	if (row < 0)
		return;
	const float height = RowHeight();
	const float top = NamingHeight() + height * static_cast<float>(row);
	const float visible = ListRect().Height() + 1;
	if (top < fOffset)
		SetOffset(top);
	else if (top + height > fOffset + visible)
		SetOffset(top + height - visible);
}

int32 FilePanelList::RowAt(BPoint where) const
{
	const BRect list = ListRect();
	if (!list.Contains(where))
		return -1;
	// From view to content coordinates: with 20-pixel rows and an offset of 50, a point 15 below
	// the top is at 65, in row 3. A negative result is the naming row, which is no entry.
	const float y = where.y - list.top + fOffset - NamingHeight();
	if (y < 0)
		return -1;
	const auto row = static_cast<int32>(std::floor(y / RowHeight()));
	return row >= 0 && row < static_cast<int32>(fEntries.size()) ? row : -1;
}

// Prefers the modifiers stored in the message being handled, which belong to that event; the keys
// held now may have changed since. They are only the fallback.
int32 FilePanelList::Modifiers() const
{
	int32 mods = 0;
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr
		&& Window()->CurrentMessage()->FindInt32("modifiers", &mods) == B_OK)
		return mods;
	return static_cast<int32>(modifiers());
}

// The cursor goes to the first row but nothing is selected, and the owner is not told. fSelected
// must stay as long as fEntries, since rows index both without a check.
void FilePanelList::SetEntries(std::vector<FilePanelEntry> entries, const char* note)
{
	fEntries = std::move(entries);
	fSelected.assign(fEntries.size(), false);
	fNote = note ? note : "";
	fCursor = fEntries.empty() ? -1 : 0;
	fAnchor = fCursor;
	fOffset = 0;
	fTyped.clear();
	fLastClickRow = -1;
	PlaceNamingField();
	Invalidate();
}

std::vector<int32> FilePanelList::Selection() const
{
	std::vector<int32> rows;
	for (size_t i = 0; i < fSelected.size(); i++) {
		if (fSelected[i])
			rows.push_back(static_cast<int32>(i));
	}
	return rows;
}

int32 FilePanelList::IndexOf(const std::string& name) const
{
	for (size_t i = 0; i < fEntries.size(); i++) {
		if (fEntries[i].name == name)
			return static_cast<int32>(i);
	}
	return -1;
}

// If a field is already open it stays, with its text, and the proposal is ignored; it is only
// shown, focused and selected again.
void FilePanelList::BeginNaming(const std::string& proposal)
{
	if (fNaming == nullptr) {
		auto field = std::make_unique<BTextControl>(BRect(0, 0, 100, 10), "_new_folder_", "",
			proposal.c_str(), nullptr, B_FOLLOW_NONE);
		// The preferred height matters, because NamingHeight takes it as the height of the row;
		// the width is set by PlaceNamingField.
		field->ResizeToPreferred();
		fNaming = field.get();
		// The view tree holds the field from here on; EndNaming takes it back and deletes it.
		AddChild(field.release());
	}
	// The new row is the first: show it.
	SetOffset(0);
	// Needed even after SetOffset(0), which does nothing if the list was already at the top.
	PlaceNamingField();
	fNaming->MakeFocus(true);
	fNaming->TextView()->SelectAll();
	Invalidate();
}

void FilePanelList::EndNaming()
{
	if (fNaming == nullptr)
		return;
	// Asked before the field is removed, so that the keyboard returns to the list only if the
	// field had it.
	const bool hadFocus = fNaming->TextView()->IsFocus();
	std::unique_ptr<BTextControl> field(fNaming);
	// Cleared before anything else runs, so that NamingHeight is 0 and nothing reaches the field
	// through fNaming while it is taken out and deleted.
	fNaming = nullptr;
	field->RemoveSelf();
	if (hadFocus)
		MakeFocus(true);
	// The content is now shorter by the naming row, so the old offset may lie past the end.
	SetOffset(fOffset);
	Invalidate();
}

std::string FilePanelList::NamingText() const
{
	return fNaming != nullptr ? fNaming->Text() : "";
}

void FilePanelList::PlaceNamingField()
{
	if (fNaming == nullptr)
		return;
	const BRect list = ListRect();
	const float left = list.left + kNameLeft - kFieldTextInset;
	fNaming->MoveTo(left, list.top - fOffset);
	fNaming->ResizeTo(std::max(10.0f, list.right - 2 - left), fNaming->Bounds().Height());
}

void FilePanelList::ClearSelection()
{
	std::fill(fSelected.begin(), fSelected.end(), false);
}

// An index outside the list just clears the selection and leaves cursor and anchor alone. The
// owner is not told; callers acting on user input follow with Changed.
void FilePanelList::SelectOnly(int32 index)
{
	ClearSelection();
	if (index >= 0 && index < static_cast<int32>(fEntries.size())) {
		fSelected[static_cast<size_t>(index)] = true;
		fCursor = fAnchor = index;
		ScrollToRow(index);
	}
	Invalidate();
}

// Takes the ends in either order and leaves the anchor where it is, so a range can shrink as well
// as grow: with the anchor at 3, extending to 7 and then to 5 leaves 3 to 5 selected.
void FilePanelList::SelectRange(int32 from, int32 to)
{
	ClearSelection();
	if (from > to)
		std::swap(from, to);
	for (int32 i = std::max<int32>(from, 0); i <= to && i < static_cast<int32>(fEntries.size()); i++)
		fSelected[static_cast<size_t>(i)] = true;
}

void FilePanelList::Changed()
{
	Invalidate();
	fOwner->SelectionChanged();
}

void FilePanelList::MoveCursor(int32 row, bool extend)
{
	if (fEntries.empty())
		return;
	// Callers may pass rows beyond either end, such as the cursor less a page; they stop at the
	// first or last row.
	row = std::clamp<int32>(row, 0, static_cast<int32>(fEntries.size()) - 1);
	if (extend && fMultiple && fAnchor >= 0) {
		SelectRange(fAnchor, row);
		fCursor = row;
	} else {
		SelectOnly(row);
	}
	ScrollToRow(row);
	Changed();
}

void FilePanelList::MouseDown(BPoint where)
{
	if (!IsFocus())
		MakeFocus(true);

	if (StripRect().Contains(where)) {
		fLastClickRow = -1;
		const BRect thumb = ThumbRect();
		if (thumb.Contains(where)) {
			fDraggingThumb = true;
			fThumbGrab = where.y - thumb.top;
			return;
		}
		// One row less than fits, so that a row of the old page stays in view.
		const float page = ListRect().Height() + 1 - RowHeight();
		SetOffset(fOffset + (where.y < thumb.top ? -page : page));
		return;
	}

	// Must come before RowAt, which gives -1 here and would make the press clear the selection.
	if (fNaming != nullptr && ListRect().Contains(where)
		&& where.y - ListRect().top + fOffset < NamingHeight()) {
		// Beside the naming field, in its row: the row's keyboard goes there.
		fNaming->MakeFocus(true);
		return;
	}
	const int32 row = RowAt(where);
	int32 clicks = 1;
	if (Window()->CurrentMessage() != nullptr)
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
	const int32 mods = Modifiers();

	// The desktop counts quick presses wherever they land; a double-click
	// is two of them on one row. A quick press on another row only selects
	// it, or a second file would be chosen that the user never opened.
	const int32 previousRow = fLastClickRow;
	// Recorded for a press on empty space too (-1), so a press there cannot be the first half of a
	// double-click on a row.
	fLastClickRow = row;
	if (row < 0) {
		ClearSelection();
		Changed();
		return;
	}
	if (clicks >= 2 && row == previousRow) {
		// The first press may have deselected the row, as a Command press toggles it. A row that
		// is still selected keeps the others selected with it.
		if (!fSelected[static_cast<size_t>(row)])
			SelectOnly(row);
		fOwner->ListInvoked();
		return;
	}
	if (fMultiple && (mods & B_COMMAND_KEY) != 0) {
		fSelected[static_cast<size_t>(row)] = !fSelected[static_cast<size_t>(row)];
		fCursor = fAnchor = row;
	} else if (fMultiple && (mods & B_SHIFT_KEY) != 0 && fAnchor >= 0) {
		SelectRange(fAnchor, row);
		fCursor = row;
	} else {
		SelectOnly(row);
	}
	Changed();
}

void FilePanelList::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fDraggingThumb)
		return;
	const BRect strip = StripRect().InsetByCopy(2, 2);
	const BRect thumb = ThumbRect();
	// The inverse of ThumbRect: with a track of 200 and a thumb of 50 the travel is 150, so a
	// thumb top dragged to 75 gives half of MaxOffset. A thumb that fills the track has no travel
	// to divide by.
	const float travel = (strip.Height() + 1) - (thumb.Height() + 1);
	if (travel <= 0)
		return;
	SetOffset((where.y - fThumbGrab - strip.top) / travel * MaxOffset());
}

void FilePanelList::MouseUp(BPoint)
{
	fDraggingThumb = false;
}

void FilePanelList::KeyDown(const char* bytes, int32 numBytes)
{
	const int32 mods = Modifiers();
	const bool shift = (mods & B_SHIFT_KEY) != 0;
	const auto rows = static_cast<int32>(fEntries.size());
	// Rows that fit, less one, but at least 1 so that the page keys move even in a very low view:
	// 100 pixels of 20-pixel rows give 4.
	const auto page = std::max<int32>(1,
		static_cast<int32>((ListRect().Height() + 1) / RowHeight()) - 1);
	if (numBytes == 1) {
		switch (bytes[0]) {
			case B_UP_ARROW: MoveCursor(fCursor < 0 ? 0 : fCursor - 1, shift); return;
			case B_DOWN_ARROW: MoveCursor(fCursor < 0 ? 0 : fCursor + 1, shift); return;
			case B_HOME: MoveCursor(0, shift); return;
			case B_END: MoveCursor(rows - 1, shift); return;
			case B_PAGE_UP: MoveCursor(fCursor - page, shift); return;
			case B_PAGE_DOWN: MoveCursor(fCursor + page, shift); return;
			case B_ENTER: fOwner->ListInvoked(); return;
			case B_BACKSPACE: fOwner->GoToParent(); return;
			case ' ':
				if (fCursor >= 0 && fMultiple && (mods & B_COMMAND_KEY) != 0) {
					fSelected[static_cast<size_t>(fCursor)] = !fSelected[static_cast<size_t>(fCursor)];
					Changed();
					return;
				}
				// A space that toggles nothing goes on to the type-ahead below, since names may
				// contain spaces.
				break;
			default: break;
		}
	}
	// The unsigned cast lets through the bytes of UTF-8 characters beyond ASCII, which would be
	// negative where char is signed.
	if ((mods & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) == 0
		&& static_cast<unsigned char>(bytes[0]) >= 0x20 && bytes[0] != B_DELETE) {
		TypeAhead(bytes, numBytes);
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

// Keys typed without a long pause build one prefix. If no name matches, the selection stays but
// the prefix is kept, so further keys keep failing until the pause clears it.
void FilePanelList::TypeAhead(const char* bytes, int32 numBytes)
{
	const bigtime_t now = system_time();
	if (now - fLastTyped > kTypeAheadPause)
		fTyped.clear();
	fLastTyped = now;
	fTyped.append(bytes, static_cast<size_t>(numBytes));

	// The first row, in list order, whose name starts with what was typed.
	for (size_t i = 0; i < fEntries.size(); i++) {
		const std::string& name = fEntries[i].name;
		if (name.size() < fTyped.size())
			continue;
		bool match = true;
		for (size_t k = 0; k < fTyped.size() && match; k++) {
			const auto a = static_cast<unsigned char>(name[k]);
			const auto b = static_cast<unsigned char>(fTyped[k]);
			// Case is ignored for ASCII only, so "re" finds "README"; other bytes must be equal,
			// as tolower on single bytes of a UTF-8 character would be meaningless.
			match = (a < 0x80 && b < 0x80) ? std::tolower(a) == std::tolower(b) : a == b;
		}
		if (match) {
			MoveCursor(static_cast<int32>(i), false);
			return;
		}
	}
}

// The focus ring, the cursor's frame and the selection colour all depend on focus, so the whole
// view is repainted.
void FilePanelList::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	Invalidate();
}

void FilePanelList::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	// A taller view lowers MaxOffset. The field is then placed explicitly, as its width follows
	// the view even when the offset stays.
	SetOffset(fOffset);
	PlaceNamingField();
	Invalidate();
}

void FilePanelList::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		float delta = 0;
		if (message->FindFloat("be:wheel_delta_y", &delta) == B_OK)
			SetOffset(fOffset + delta * kWheelRows * RowHeight());
		return;
	}
	BView::MessageReceived(message);
}

void FilePanelList::Draw(BRect)
{
	const BRect bounds = Bounds();
	const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
	StrokeRect(bounds);

	const BRect list = ListRect();
	PushState();
	// Rows at the edges may be partly scrolled out; the clip keeps them off the border and the
	// strip until PopState lifts it.
	ClipToRect(list);
	const float height = RowHeight();
	const float naming = NamingHeight();
	if (naming > 0) {
		const float top = list.top - fOffset;
		const float iconTop = std::floor(top + (naming - kIconSize) / 2);
		DrawIcon(BRect(list.left + kIconLeft, iconTop, list.left + kIconLeft + kIconSize - 1,
					 iconTop + kIconSize - 1), true);
	}
	// The first row still partly in view: with an offset of 50, a naming row of 24 and 20-pixel
	// rows, 26 / 20 gives row 1, which starts 6 pixels above the list.
	const auto first = static_cast<int32>(std::max(0.0f, fOffset - naming) / height);
	for (int32 row = first; row < static_cast<int32>(fEntries.size()); row++) {
		const float top = list.top + naming + static_cast<float>(row) * height - fOffset;
		if (top > list.bottom)
			break;
		DrawRow(row, BRect(list.left, top, list.right, top + height - 1));
	}
	if (!fNote.empty()) {
		SetHighColor(tint_color(panel, B_DARKEN_4_TINT));
		const float width = StringWidth(fNote.c_str());
		DrawString(fNote.c_str(), BPoint(std::floor(list.left + (list.Width() - width) / 2),
			std::floor(list.top + list.Height() / 3)));
	}
	PopState();
	DrawStrip();
	// Drawn last, over rows and strip, so that it shows however full the list is.
	if (IsFocus())
		ControlLook::DrawFocusRing(this, bounds, 0);
}

void FilePanelList::DrawRow(int32 row, BRect rect)
{
	const FilePanelEntry& entry = fEntries[static_cast<size_t>(row)];
	const bool selected = fSelected[static_cast<size_t>(row)];
	if (selected) {
		SetHighColor(IsFocus() ? make_color(176, 200, 240) : make_color(210, 214, 222));
		FillRect(rect);
	}
	// The cursor is framed apart from the selection, because it can stand on an unselected row, as
	// after SetEntries or a Command toggle.
	if (row == fCursor && IsFocus()) {
		SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
		StrokeRect(rect);
	}

	const float iconTop = std::floor(rect.top + (rect.Height() + 1 - kIconSize) / 2);
	DrawIcon(BRect(rect.left + kIconLeft, iconTop, rect.left + kIconLeft + kIconSize - 1,
				 iconTop + kIconSize - 1), entry.isFolder);

	font_height fh;
	GetFontHeight(&fh);
	// Centres ascent plus descent in the row, leaving out the leading: in 20 pixels, with 11 and
	// 3, the baseline is 3 + 11 = 14 below the top.
	const float baseline = std::floor(rect.top + (rect.Height() + 1 - (fh.ascent + fh.descent)) / 2
		+ fh.ascent);
	SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
	SetDrawingMode(B_OP_OVER);
	const float room = rect.right + 1 - kNamePadding - (rect.left + kNameLeft);
	DrawString(Fitted(entry.display, room).c_str(), BPoint(rect.left + kNameLeft, baseline));
	SetDrawingMode(B_OP_COPY);
}

std::string FilePanelList::Fitted(const std::string& text, float width) const
{
	if (StringWidth(text.c_str()) <= width)
		return text;
	// Cut only between characters; the longest start that fits with the
	// ellipsis after it.
	std::vector<size_t> cuts;
	for (size_t i = 1; i < text.size(); i++) {
		// A byte of the form 10xxxxxx continues a UTF-8 character. The other positions start one,
		// so cuts[n - 1] is where the first n characters end.
		if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
			cuts.push_back(i);
	}
	size_t low = 0;
	size_t high = cuts.size();
	while (low < high) {
		// low is the number of characters known to fit. Rounding the middle up makes each pass
		// progress: with low 0 and high 1 it tries 1, where rounding down would try 0 forever.
		const size_t middle = (low + high + 1) / 2;
		const std::string tried = text.substr(0, cuts[middle - 1]) + kEllipsis;
		if (StringWidth(tried.c_str()) <= width)
			low = middle;
		else
			high = middle - 1;
	}
	// If not even one character fits, the ellipsis stands alone, even where it is itself wider
	// than the room.
	return (low == 0 ? std::string() : text.substr(0, cuts[low - 1])) + kEllipsis;
}

void FilePanelList::DrawIcon(BRect rect, bool folder)
{
	if (folder) {
		// A folder: a tab on the back, the body in front.
		const BRect tab(rect.left, rect.top + 1, rect.left + 6, rect.top + 4);
		const BRect body(rect.left, rect.top + 3, rect.right, rect.bottom - 1);
		SetHighColor(make_color(232, 180, 64));
		FillRect(tab);
		SetHighColor(make_color(250, 206, 96));
		// Drawn after the tab, whose lower two pixel rows it covers, so that the tab appears to be
		// behind.
		FillRect(body);
		SetHighColor(make_color(168, 118, 22));
		StrokeRect(body);
		return;
	}
	// A page with its top-right corner folded.
	const float fold = 4;
	const BRect page(rect.left + 2, rect.top, rect.right - 2, rect.bottom);
	SetHighColor(kWhite);
	FillRect(page);
	SetHighColor(make_color(110, 110, 110));
	StrokeLine(page.LeftTop(), BPoint(page.right - fold, page.top));
	StrokeLine(BPoint(page.right - fold, page.top), BPoint(page.right, page.top + fold));
	StrokeLine(BPoint(page.right, page.top + fold), page.RightBottom());
	StrokeLine(page.RightBottom(), page.LeftBottom());
	StrokeLine(page.LeftBottom(), page.LeftTop());
	StrokeLine(BPoint(page.right - fold, page.top), BPoint(page.right - fold, page.top + fold));
	StrokeLine(BPoint(page.right - fold, page.top + fold), BPoint(page.right, page.top + fold));
}

void FilePanelList::DrawStrip()
{
	const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	const BRect strip = StripRect();
	SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	FillRect(strip);
	SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
	StrokeLine(strip.LeftTop(), strip.LeftBottom());
	// With nothing to scroll ThumbRect gives the whole strip, so the thumb is left out here.
	if (MaxOffset() <= 0)
		return;
	const BRect thumb = ThumbRect();
	SetHighColor(tint_color(panel, B_LIGHTEN_1_TINT));
	FillRoundRect(thumb, 2, 2);
	SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
	StrokeRoundRect(thumb, 2, 2);
}

}  // namespace platform::detail
