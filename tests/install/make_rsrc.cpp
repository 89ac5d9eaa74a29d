// Writes a resource file with one resource through the storage kit, for the
// install test to check that the desktop recognises what Tamsel writes.
#include <storage/File.h>
#include <storage/Resources.h>
#include <support/TypeConstants.h>

#include <cstdio>

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: make_rsrc <path>\n");
		return 2;
	}
	BFile file(argv[1], B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	if (file.InitCheck() != B_OK)
		return 1;
	BResources resources;
	if (resources.SetTo(&file, true) != B_OK)
		return 1;
	const char data[] = "hello";
	if (resources.AddResource(B_RAW_TYPE, 128, data, sizeof(data), "greeting") != B_OK)
		return 1;
	return 0;
}
