// The road from an image file to the data of a stored resource, in the steps
// both the window and the command line take: translate the image into a
// bitmap and archive it, re-record it as a picture when pictures are stored,
// flatten the archive and add it to the resource file. Keeping the steps in
// one place is what makes a resource added either way byte for byte the same.
#pragma once

#include <support/SupportDefs.h>

#include <cstddef>
#include <memory>

class BGatheredData;
class BMessage;
class BPositionIO;
class BResourceBatch;
class BResources;
class BView;

// The what-code of the message that holds an archive on its way into a file.
enum : uint32 {
	kImportArchive = 'ARCV',
};

// Along the whole road the pixels exist once: the archive takes the
// translated bitmap's buffer over, the picture refers to it, and the
// flattened archive goes to the file from where the archive holds it.

// Translates source with the default roster into a bitmap and adds the
// bitmap's deep archive to archive. B_NO_TRANSLATOR (or the translator's
// status) when no translator reads it as a bitmap; archive is then as it was
// unless the archiving itself failed part way.
status_t TranslateImage(BPositionIO* source, BMessage* archive);

// Replaces the bitmap archive held by archive with the deep archive of a
// picture that draws that bitmap once, recorded in view at its pen position.
// The caller holds whatever lock view's owner needs for drawing.
status_t RecordPicture(BView* view, BMessage* archive);

// archive in the platform's flattened form, in a buffer of exactly *size bytes.
status_t FlattenArchive(const BMessage* archive, std::unique_ptr<char[]>* data, size_t* size);

// archive flattened into flattened, which refers to the pixels where archive
// holds them: archive must outlive it, unchanged.
status_t FlattenArchive(const BMessage* archive, BGatheredData* flattened);

// Adds archive, flattened, as a B_RAW_TYPE resource with this id and name.
status_t StoreArchive(BResources* resources, const BMessage* archive, int32 id, const char* name);

// Makes archive, flattened, the data of the resource at index, with this name.
status_t ReplaceWithArchive(BResources* resources, int32 index, const BMessage* archive,
	const char* name);

// The same two steps as changes of one batch, from an archive flattened
// with FlattenArchive: what they write is what the two above write.
status_t StoreArchive(BResourceBatch* batch, const BGatheredData* flattened, int32 id,
	const char* name);
status_t ReplaceWithArchive(BResourceBatch* batch, int32 index, const BGatheredData* flattened,
	const char* name);
