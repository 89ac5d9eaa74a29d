// A line of text in the file panel that tells why nothing happened.
#pragma once

#include <string>

#include "../../interface/View.h"

namespace platform::detail {

class FilePanelNote : public BView {
public:
	FilePanelNote(BRect frame, uint32 resizingMode);

	void SetText(const std::string& text);
	const std::string& Text() const { return fText; }
	void Draw(BRect updateRect) override;

private:
	std::string fText;
};

}  // namespace platform::detail
