// The import when memory is short. The address space is limited so that
// the image fits once but not twice: since the pixels exist once along the
// whole road, the image is stored in either mode. With no room for the
// image at all, the window's answer is checked: its alert, nothing in the
// log, nothing counted, and the next add as if the failed one had never
// been tried.
#include "AddressSpaceLimit.h"
#include "UiSession.h"

#include <storage/File.h>
#include <storage/Resources.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <fstream>

// Under the sanitizers an allocation that fails must give null, as it does
// without them, rather than end the test.
extern "C" const char* __asan_default_options()
{
	return "allocator_may_return_null=1";
}

extern "C" const char* __tsan_default_options()
{
	return "allocator_may_return_null=1";
}

namespace {

constexpr uint32 kSide = 4096;
constexpr size_t kImageBytes = size_t(kSide) * kSide * 4;
constexpr size_t kHeadroom = size_t(40) << 20;   // threads, frames, alerts; far below an image

void PutBig(std::string& out, uint32 value)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		out += char((value >> shift) & 0xff);
}

void PutBigFloat(std::string& out, float value)
{
	uint32 bits;
	memcpy(&bits, &value, 4);
	PutBig(out, bits);
}

// A 4096 x 4096 image in the platform's own bitmap stream form.
std::string WriteLargeImage(const std::string& path)
{
	std::string header;
	PutBig(header, 'bits');
	PutBigFloat(header, 0);
	PutBigFloat(header, 0);
	PutBigFloat(header, kSide - 1);
	PutBigFloat(header, kSide - 1);
	PutBig(header, kSide * 4);
	PutBig(header, B_RGBA32);
	PutBig(header, uint32(kImageBytes));
	std::ofstream out(path, std::ios::binary);
	out.write(header.data(), std::streamsize(header.size()));
	std::string row(kSide * 4, '\0');
	for (uint32 x = 0; x < kSide; x++) {
		row[x * 4] = char(x);
		row[x * 4 + 3] = char(0xff);
	}
	for (uint32 y = 0; y < kSide; y++)
		out.write(row.data(), std::streamsize(row.size()));
	return path;
}

int32 CountIn(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	return resources.SetTo(&file, false) == B_OK ? resources.CountResources() : -1;
}

TEST(ImportFault, NoRoomForTheBitmapShowsTheTranslateAlert)
{
	UiSession session;
	std::string image = WriteLargeImage(session.PathIn("large.bits"));
	std::string path = session.PathIn("faults.rsrc");
	session.CreateFile(path);
	session.Choose("File", session.AddItemLabel().c_str());

	std::string text;
	{
		AddressSpaceLimit limit(kHeadroom);
		ASSERT_TRUE(limit.IsSet());
		session.OpenInPanel(image);
		bool shown = session.WaitForAlert("BmAlert", &text);
		limit.Lift();
		ASSERT_TRUE(shown) << "no alert";
	}
	EXPECT_EQ(text, "Can't Translate Bitmap.");
	session.DismissAlert("BmAlert");
	EXPECT_EQ(session.Dialog(false), nullptr);
	EXPECT_EQ(session.Log(), "Created File: faults.rsrc\n");

	// With memory back, the same image goes in as the file's first resource.
	session.AddImage(image, "1");
	EXPECT_NE(session.Log().find("Created File: faults.rsrc\nNew BBitmap Added:\nIndex =   1  "),
		std::string::npos) << session.Log();
	session.Choose("File", "Close Resource");
	EXPECT_EQ(CountIn(path), 1);
}

TEST(ImportFault, AnImageWithRoomForOneCopyIsStoredInEitherMode)
{
	struct Case {
		bool picture;
		const char* line;
	};
	for (const Case& mode : {Case{false, "New BBitmap Added:"}, Case{true, "New BPicture Added:"}}) {
		SCOPED_TRACE(mode.line);
		UiSession session;
		std::string image = WriteLargeImage(session.PathIn("large.bits"));
		std::string path = session.PathIn("faults.rsrc");
		session.CreateFile(path);
		if (mode.picture)
			session.Choose("Data", "Save As BPicture");
		// The panel is drawn, with its fonts, before the limit is set.
		session.Choose("File", session.AddItemLabel().c_str());
		session.Idle();
		{
			// The translated bitmap fits; a copy of it beside it would not.
			AddressSpaceLimit limit(kImageBytes + kHeadroom);
			ASSERT_TRUE(limit.IsSet());
			session.OpenInPanel(image);
			ASSERT_NE(session.Dialog(), nullptr) << "no naming dialog";
			session.TypeInDialogField("EID", "1");
			session.PressDialogOK();
			// The add is done, under the limit, once every window is idle.
			session.Idle();
			limit.Lift();
		}
		EXPECT_NE(session.Log().find(std::string("Created File: faults.rsrc\n") + mode.line
					  + "\nIndex =   1  "),
			std::string::npos)
			<< session.Log();
		session.Choose("File", "Close Resource");
		EXPECT_EQ(CountIn(path), 1);
	}
}

}  // namespace
