// Prints what a resource file holds, one line per resource:
//   <index> '<type>' <id> "<name>" <length> [archive: <class> <width>x<height>]
// The archive part is given for resources whose data is a flattened 'ARCV'
// message holding a bitmap or a picture. Exits 1 when the file is not a
// resource file.
#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <storage/File.h>
#include <storage/Resources.h>

#include <cstdio>
#include <string>

namespace {

std::string Code(uint32 code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text += static_cast<char>((code >> shift) & 0xff);
	return text;
}

std::string DescribeArchive(const void* data, size_t size)
{
	BMessage archive;
	if (data == nullptr || archive.Unflatten(static_cast<const char*>(data), size) != B_OK
		|| archive.what != 'ARCV')
		return "";
	const char* className = archive.FindString("class");
	if (className == nullptr)
		return " archive: none";
	std::string kind(className);
	if (kind == "BBitmap") {
		BBitmap bitmap(&archive);
		if (!bitmap.IsValid())
			return " archive: BBitmap invalid";
		char text[64];
		snprintf(text, sizeof(text), " archive: BBitmap %dx%d",
			static_cast<int>(bitmap.Bounds().Width()) + 1,
			static_cast<int>(bitmap.Bounds().Height()) + 1);
		return text;
	}
	if (kind == "BPicture") {
		BPicture picture(&archive);
		return picture.InitCheck() == B_OK ? " archive: BPicture" : " archive: BPicture invalid";
	}
	return " archive: " + kind;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s <resource file>\n", argv[0]);
		return 2;
	}
	BFile file(argv[1], B_READ_ONLY);
	BResources resources;
	if (file.InitCheck() != B_OK || resources.SetTo(&file, false) != B_OK) {
		fprintf(stderr, "%s: not a resource file\n", argv[1]);
		return 1;
	}
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
		size_t size = 0;
		const void* data = resources.LoadResource(type, id, &size);
		printf("%d '%s' %d \"%s\" %zu%s\n", static_cast<int>(i), Code(type).c_str(),
			static_cast<int>(id), name != nullptr ? name : "", length,
			DescribeArchive(data, size).c_str());
	}
	return 0;
}
