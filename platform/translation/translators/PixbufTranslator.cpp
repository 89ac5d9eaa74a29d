#define GDK_PIXBUF_ENABLE_BACKEND
#include "PixbufTranslator.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include "../../support/ByteOrder.h"
#include "../../support/PositionIO.h"
#include "../BitmapStream.h"
#include "../detail/BitmapSink.h"
#include "../detail/BitmapStreamAccess.h"
#include "../detail/ImportRefusal.h"
#include "../../interface/BitmapLimits.h"

namespace platform::detail {

struct PixbufTranslator::Format {
	std::string name;
	std::string mime;
	uint32 type = 0;
	// libtiff hands gdk-pixbuf premultiplied colours whatever the file
	// stores, and gdk-pixbuf passes them on as they are.
	bool premultiplied = false;
	const GdkPixbufModulePattern* signature = nullptr;   // owned by gdk-pixbuf
};

namespace {

constexpr size_t kSniffSize = 4096;
constexpr size_t kChunkSize = 64 * 1024;

// Read natively, with their own translators.
bool IsNative(const std::string& name)
{
	return name == "png" || name == "jpeg" || name == "webp" || name == "bmp";
}

uint32 TypeCodeFor(const std::string& name)
{
	char code[4] = {' ', ' ', ' ', ' '};
	for (size_t i = 0; i < 4 && i < name.size(); i++)
		code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
	return (uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16)
		| (uint32(uint8(code[2])) << 8) | uint32(uint8(code[3]));
}

// gdk-pixbuf's own signature language: per byte of the prefix a mask letter,
// ' ' equal, '!' different, 'x' anything, 'z' zero, 'n' non-zero; a mask that
// starts with '*' lets the prefix start anywhere in the header.
bool MatchesAt(const uint8* header, size_t length, size_t at, const char* prefix, const char* mask)
{
	size_t j = 0;
	for (; prefix[j] != '\0'; j++) {
		if (at + j >= length)
			return false;
		uint8 byte = header[at + j];
		uint8 wanted = static_cast<uint8>(prefix[j]);
		char m = mask != nullptr && mask[j] != '\0' ? mask[j] : ' ';
		if ((m == ' ' && byte != wanted) || (m == '!' && byte == wanted)
			|| (m == 'z' && byte != 0) || (m == 'n' && byte == 0)) {
			return false;
		}
	}
	return true;
}

int Relevance(const GdkPixbufModulePattern* pattern, const uint8* header, size_t length)
{
	int best = 0;
	for (; pattern != nullptr && pattern->prefix != nullptr; pattern++) {
		const char* prefix = pattern->prefix;
		const char* mask = pattern->mask;
		bool anchored = true;
		if (mask != nullptr && mask[0] == '*') {
			prefix++;
			mask++;
			anchored = false;
		}
		size_t last = anchored ? 0 : length;
		for (size_t at = 0; at <= last && at < length; at++) {
			if (MatchesAt(header, length, at, prefix, mask)) {
				best = std::max(best, pattern->relevance);
				break;
			}
		}
	}
	return best;
}

struct LoaderDeleter {
	void operator()(GdkPixbufLoader* loader) const
	{
		// A loader must be closed before it goes, or it complains.
		gdk_pixbuf_loader_close(loader, nullptr);
		g_object_unref(loader);
	}
};

struct PixbufDeleter {
	void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};

struct LoadWatch {
	bool tooLarge = false;
	// Rows the loader reported as decoded. Several loaders close without an
	// error on a file that ends early, some before reporting a single row,
	// and hand over an image whose missing rows are blank: only an image
	// every row of which was reported is whole.
	std::vector<bool> rowsDone;
	// A GIF's first frame may cover only some rows of its logical screen,
	// the rest of which is its canvas, clear. Its loader reports the rows
	// of the frame, counted from the frame's top.
	int frameTop = 0;
	int frameBottom = INT32_MAX;

	// What the loader holds at once beyond one image the size of the bitmap,
	// in such images: for a vector picture the surfaces it is drawn on. (A
	// pixbuf is given back as the bitmap is filled.)
	uint64 images = 0;
	status_t refusal = B_OK;

	status_t Refuse() const { return refusal; }

	bool Complete(int height) const
	{
		if (height <= 0)
			return false;
		int top = std::clamp(frameTop, 0, height);
		size_t rows = static_cast<size_t>(std::clamp(frameBottom, top, height) - top);
		if (rows == 0 || rowsDone.size() < rows)
			return false;
		return std::find(rowsDone.begin(), rowsDone.begin() + rows, false)
			== rowsDone.begin() + rows;
	}
};

// librsvg draws a picture on a surface the size of the image and copies it
// into the pixbuf; a filter primitive draws on surfaces of its own: with a
// Gaussian blur the loader holds about seven images at once. Counted from
// the text (elements and the filter functions of the filter property), so
// that a small file cannot make the loader take many times its bitmap;
// rendering time follows from that size too.
constexpr uint64 kSurfacesPerPrimitive = 5;

uint64 SurfacesFor(uint64 primitives)
{
	return 2 + kSurfacesPerPrimitive * primitives;
}

class FilterCount {
public:
	void Add(const uint8* bytes, size_t length)
	{
		fText.append(reinterpret_cast<const char*>(bytes), length);
		for (std::string_view token : {"<fe", ":fe", "blur(", "drop-shadow("}) {
			for (size_t at = fText.find(token); at != std::string::npos;
				at = fText.find(token, at + 1)) {
				// Wholly in the part kept from the last chunk: counted then.
				if (at + token.size() > fKept)
					fPrimitives++;
			}
		}
		// Keep what could begin a token cut by the chunk's end.
		fKept = std::min<size_t>(fText.size(), 11);
		fText.erase(0, fText.size() - fKept);
	}

	uint64 Primitives() const { return fPrimitives; }

private:
	std::string fText;
	size_t fKept = 0;
	uint64 fPrimitives = 0;
};

void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data)
{
	auto* watch = static_cast<LoadWatch*>(data);
	uint64 w = width > 0 ? static_cast<uint64>(width) : 0;
	uint64 h = height > 0 ? static_cast<uint64>(height) : 0;
	if (WithinImportLimit(w, h, w * h * 4)) {
		watch->refusal = CheckDecoderHolds(w, h, w * h * 4 * watch->images);
		if (watch->refusal == B_OK)
			return;
	} else {
		watch->refusal = RefuseTooLarge(w, h);
	}
	watch->tooLarge = true;
	// A size of zero tells the loader to stop before it allocates the image.
	gdk_pixbuf_loader_set_size(loader, 0, 0);
}

uint8 Unpremultiply(uint8 value, uint8 alpha, bool premultiplied)
{
	if (!premultiplied || alpha == 255 || alpha == 0)
		return value;
	uint32 straight = (uint32(value) * 255 + alpha / 2) / alpha;
	return static_cast<uint8>(std::min<uint32>(straight, 255));
}

// A cut-short file closes without an error in some loaders; the rows they
// report tell a whole image from a partial one.
void OnAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data)
{
	auto* watch = static_cast<LoadWatch*>(data);
	if (y < 0 || height <= 0 || y > INT32_MAX - height)
		return;
	size_t end = static_cast<size_t>(y) + static_cast<size_t>(height);
	if (watch->rowsDone.size() < end)
		watch->rowsDone.resize(end, false);
	std::fill(watch->rowsDone.begin() + y, watch->rowsDone.begin() + end, true);
}

// The rows of the logical screen that a GIF's first frame covers, read from
// its image descriptor (after the screen's colour table and any extensions).
bool FirstGIFFrameRows(BPositionIO* source, off_t start, int* top, int* bottom)
{
	uint8 screen[13];
	if (source->ReadAt(start, screen, sizeof(screen)) != static_cast<ssize_t>(sizeof(screen))
		|| std::memcmp(screen, "GIF", 3) != 0) {
		return false;
	}
	off_t at = start + 13;
	if ((screen[10] & 0x80) != 0)
		at += 3 << ((screen[10] & 0x07) + 1);
	for (;;) {
		uint8 block[10];
		if (source->ReadAt(at, block, 1) != 1)
			return false;
		if (block[0] == 0x2c) {
			if (source->ReadAt(at, block, sizeof(block)) != static_cast<ssize_t>(sizeof(block)))
				return false;
			*top = ReadLE16(block + 3);
			*bottom = *top + ReadLE16(block + 7);
			return true;
		}
		if (block[0] != 0x21)
			return false;
		// An extension: its label, then sub-blocks until an empty one.
		at += 2;
		for (;;) {
			uint8 length;
			if (source->ReadAt(at, &length, 1) != 1)
				return false;
			at += 1 + length;
			if (length == 0)
				break;
		}
	}
}

bool HasTransparency(GdkPixbuf* pixbuf)
{
	if (!gdk_pixbuf_get_has_alpha(pixbuf))
		return false;
	int width = gdk_pixbuf_get_width(pixbuf);
	int height = gdk_pixbuf_get_height(pixbuf);
	int stride = gdk_pixbuf_get_rowstride(pixbuf);
	int channels = gdk_pixbuf_get_n_channels(pixbuf);
	const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
	for (int y = 0; y < height; y++) {
		const guint8* row = pixels + static_cast<size_t>(y) * stride;
		for (int x = 0; x < width; x++) {
			if (row[x * channels + 3] != 255)
				return true;
		}
	}
	return false;
}

// Gives the pages of the pixbuf's rows before `end` back to the system once
// they are copied, so that the pixbuf shrinks as the bitmap grows: the two
// are never both whole. Only pages wholly inside the pixel buffer go (the
// allocator keeps its own words just outside it), and only while nothing
// but this translator holds the pixbuf.
class PixbufRelease {
public:
	explicit PixbufRelease(GdkPixbuf* pixbuf)
		: fPixels(reinterpret_cast<uintptr_t>(gdk_pixbuf_read_pixels(pixbuf))),
		  fPage(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE))),
		  fEnabled(G_OBJECT(pixbuf)->ref_count == 1
			  && gdk_pixbuf_get_byte_length(pixbuf) >= kWorthFrom)
	{
		fReleased = (fPixels + fPage - 1) / fPage * fPage;
	}

	void Upto(size_t end)
	{
		if (!fEnabled)
			return;
		uintptr_t last = (fPixels + end) / fPage * fPage;
		if (last < fReleased + kStep)
			return;
		madvise(reinterpret_cast<void*>(fReleased), last - fReleased, MADV_DONTNEED);
		fReleased = last;
	}

private:
	static constexpr size_t kWorthFrom = size_t(8) << 20;
	static constexpr uintptr_t kStep = uintptr_t(2) << 20;

	uintptr_t fPixels;
	uintptr_t fPage;
	bool fEnabled;
	uintptr_t fReleased;
};

status_t WritePixbuf(GdkPixbuf* pixbuf, bool premultiplied, BPositionIO* destination)
{
	int width = gdk_pixbuf_get_width(pixbuf);
	int height = gdk_pixbuf_get_height(pixbuf);
	int channels = gdk_pixbuf_get_n_channels(pixbuf);
	if (width <= 0 || height <= 0 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8
		|| (channels != 3 && channels != 4)) {
		return B_ILLEGAL_DATA;
	}
	bool alpha = channels == 4 && HasTransparency(pixbuf);

	PixbufRelease release(pixbuf);
	BitmapStreamAccess::SetPopulating(dynamic_cast<BBitmapStream*>(destination), false);
	BitmapSink sink(destination);
	status_t status = sink.Begin(static_cast<uint32>(width), static_cast<uint32>(height),
		alpha ? B_RGBA32 : B_RGB32);
	BitmapStreamAccess::SetPopulating(dynamic_cast<BBitmapStream*>(destination), true);
	if (status != B_OK)
		return status;

	size_t stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf));
	const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
	for (uint32 y = 0; y < sink.Height(); y++) {
		uint8* out = sink.Row(y);
		if (out == nullptr)
			return B_NO_MEMORY;
		const guint8* in = pixels + y * stride;
		for (uint32 x = 0; x < sink.Width(); x++, in += channels, out += 4) {
			uint8 a = alpha ? in[3] : 255;
			out[0] = Unpremultiply(in[2], a, premultiplied);
			out[1] = Unpremultiply(in[1], a, premultiplied);
			out[2] = Unpremultiply(in[0], a, premultiplied);
			out[3] = a;
		}
		status = sink.CommitRow(y);
		if (status != B_OK)
			return status;
		release.Upto((y + 1) * stride);
	}
	return B_OK;
}

}  // namespace

PixbufTranslator::PixbufTranslator()
{
	GSList* formats = gdk_pixbuf_get_formats();
	for (GSList* item = formats; item != nullptr; item = item->next) {
		auto* format = static_cast<GdkPixbufFormat*>(item->data);
		if (format == nullptr || format->disabled || format->name == nullptr)
			continue;
		Format entry;
		entry.name = format->name;
		if (IsNative(entry.name))
			continue;
		if (format->mime_types != nullptr && format->mime_types[0] != nullptr)
			entry.mime = format->mime_types[0];
		entry.type = TypeCodeFor(entry.name);
		entry.premultiplied = entry.name == "tiff";
		entry.signature = format->signature;
		fFormats.push_back(std::move(entry));
	}
	g_slist_free(formats);
}

PixbufTranslator::~PixbufTranslator() = default;

const PixbufTranslator::Format* PixbufTranslator::Match(const uint8* header, size_t length) const
{
	const Format* best = nullptr;
	int bestRelevance = 0;
	for (const Format& format : fFormats) {
		int relevance = Relevance(format.signature, header, length);
		if (relevance > bestRelevance) {
			best = &format;
			bestRelevance = relevance;
		}
	}
	return best;
}

bool PixbufTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	const Format* format = Match(header, length);
	if (format == nullptr)
		return false;
	std::string name = format->name + " image";
	Describe(info, format->type, 0.5f, 0.5f, name.c_str(), format->mime.c_str());
	return true;
}

status_t PixbufTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	off_t start = source->Position();
	uint8 header[kSniffSize];
	ssize_t sniffed = source->Read(header, sizeof(header));
	if (sniffed <= 0 || source->Seek(start, SEEK_SET) != start)
		return B_NO_TRANSLATOR;
	const Format* format = Match(header, static_cast<size_t>(sniffed));
	if (format == nullptr)
		return B_NO_TRANSLATOR;

	// The module is chosen by the signature above, never by the loader's own
	// guess, so that a native format is not read here behind its translator.
	std::unique_ptr<GdkPixbufLoader, LoaderDeleter> loader(
		gdk_pixbuf_loader_new_with_type(format->name.c_str(), nullptr));
	if (loader == nullptr)
		return B_NO_TRANSLATOR;
	LoadWatch watch;
	if (format->name == "gif" && !FirstGIFFrameRows(source, start, &watch.frameTop,
			&watch.frameBottom)) {
		return B_ILLEGAL_DATA;
	}
	g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &watch);
	g_signal_connect(loader.get(), "area-updated", G_CALLBACK(OnAreaUpdated), &watch);

	bool vector = format->name == "svg";
	FilterCount filters;
	auto chunk = std::make_unique<uint8[]>(kChunkSize);
	while (!watch.tooLarge) {
		ssize_t count = source->Read(chunk.get(), kChunkSize);
		if (count < 0)
			return B_IO_ERROR;
		if (count == 0)
			break;
		if (vector) {
			filters.Add(chunk.get(), static_cast<size_t>(count));
			watch.images = SurfacesFor(filters.Primitives()) - 1;
		}
		if (!gdk_pixbuf_loader_write(loader.get(), chunk.get(), static_cast<gsize>(count), nullptr))
			return watch.tooLarge ? watch.Refuse() : B_ILLEGAL_DATA;
	}
	if (watch.tooLarge)
		return watch.Refuse();

	GError* error = nullptr;
	GdkPixbufLoader* raw = loader.release();
	gboolean closed = gdk_pixbuf_loader_close(raw, &error);
	std::unique_ptr<GdkPixbuf, PixbufDeleter> pixbuf;
	if (closed && error == nullptr) {
		GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(raw);
		if (image != nullptr)
			pixbuf.reset(static_cast<GdkPixbuf*>(g_object_ref(image)));
	}
	if (error != nullptr)
		g_error_free(error);
	g_object_unref(raw);
	if (watch.tooLarge)
		return watch.Refuse();
	if (pixbuf == nullptr || !watch.Complete(gdk_pixbuf_get_height(pixbuf.get())))
		return B_ILLEGAL_DATA;
	return WritePixbuf(pixbuf.get(), format->premultiplied, destination);
}

}  // namespace platform::detail
