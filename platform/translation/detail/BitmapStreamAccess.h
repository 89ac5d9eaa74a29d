// What the translators and the roster need of a bitmap stream beyond its
// public interface: its bitmap, to decode rows straight into it, and a way
// to drop a bitmap that a failed translation left half made.
#pragma once

class BBitmap;
class BBitmapStream;

namespace platform::detail {

class BitmapStreamAccess {
public:
	// The bitmap the stream holds and has not handed out, or null.
	static BBitmap* Bitmap(BBitmapStream* stream);
	// Deletes the held bitmap and forgets the header, as if nothing was written.
	static void Discard(BBitmapStream* stream);
	// Whether the stream faults in the pages of the bitmap a header builds
	// ahead of the translator. A translator that frees memory of its own as
	// it fills the rows turns it off: the bitmap's pages then come only as
	// the rows are written.
	static void SetPopulating(BBitmapStream* stream, bool populating);
};

}  // namespace platform::detail
