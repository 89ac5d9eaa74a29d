// The main window's road from a chosen image to a stored resource, in the
// import steps the command line takes as well.
#pragma once

#include <support/SupportDefs.h>

class BMessage;
class BResources;
class BView;
struct entry_ref;

class TSImageImport {
public:
	enum Outcome {
		kTranslated,
		kCannotOpen,
		kCannotTranslate,
	};

	// Reads the image ref names and adds its bitmap's archive to archive;
	// archive is left empty when the image cannot be translated.
	static Outcome Translate(const entry_ref& ref, BMessage* archive);

	// Replaces the bitmap archive in archive with a picture that draws it,
	// recorded in view with view's window locked.
	static status_t RecordPicture(BView* view, BMessage* archive);

	// Adds archive, flattened, to resources under this id and name.
	static status_t Store(BResources* resources, const BMessage* archive, int32 id,
		const char* name);
};
