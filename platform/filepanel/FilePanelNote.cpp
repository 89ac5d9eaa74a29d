/*
 * Shows one line of dark red text on the panel's background colour, and repaints only when the
 * text differs from what is already shown.
 */
#include "detail/FilePanelNote.h"

#include "../interface/ControlLook.h"
#include "../interface/InterfaceDefs.h"

namespace platform::detail {

FilePanelNote::FilePanelNote(BRect frame, uint32 resizingMode)
	: BView(frame, "_note_", resizingMode, B_WILL_DRAW)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

void FilePanelNote::SetText(const std::string& text)
{
	if (text == fText)
		return;
	fText = text;
	Invalidate();
}

void FilePanelNote::Draw(BRect)
{
	if (fText.empty())
		return;
	SetHighColor(make_color(160, 24, 24));
	// Draws only the glyphs over the background; B_OP_COPY is set again afterwards.
	SetDrawingMode(B_OP_OVER);
	DrawString(fText.c_str(), BPoint(0, ControlLook::Baseline(this, Bounds())));
	SetDrawingMode(B_OP_COPY);
}

}  // namespace platform::detail
