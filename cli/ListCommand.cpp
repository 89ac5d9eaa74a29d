// list: one line per resource, or a JSON array of objects.
#include "CommandLine.h"
#include "Commands.h"
#include "ResourceContent.h"
#include "ResourceTool.h"
#include "RgbaImage.h"

#include <app/Message.h>
#include <codes/Codes.h>
#include <interface/Bitmap.h>
#include <storage/File.h>
#include <storage/Resources.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
	int32 index = 0;
	type_code type = 0;
	int32 id = 0;
	std::string name;
	size_t size = 0;
	// "bitmap", "picture", "stream" (a bitmap stream), "image" (an image
	// file), "message", "data", or "unknown" for a resource that cannot be
	// read on its own (see LoadAt)
	std::string holds;
	// of a bitmap, picture, stream or image
	int32 width = 0;
	int32 height = 0;
	// of a bitmap or stream
	std::string colorSpace;
	uint32 what = 0;
	// of an image: "PNG", "JPEG", "GIF", "BMP" or "WebP"
	std::string format;
};

// What the data is, judged by what the platform can rebuild from it.
void Describe(const void* data, size_t size, Entry* entry)
{
	ResourceContent content(data, size);
	switch (content.Kind()) {
		case ResourceContent::kData: entry->holds = "data"; break;
		case ResourceContent::kMessage: entry->holds = "message"; break;
		case ResourceContent::kBitmap: entry->holds = "bitmap"; break;
		case ResourceContent::kPicture: entry->holds = "picture"; break;
		case ResourceContent::kStream: entry->holds = "stream"; break;
		case ResourceContent::kImage: entry->holds = "image"; break;
	}
	if (content.Kind() == ResourceContent::kMessage)
		entry->what = content.What();
	if (!content.IsImage())
		return;
	entry->width = content.Width();
	entry->height = content.Height();
	if (content.ColorSpace() != B_NO_COLOR_SPACE)
		entry->colorSpace = ColorSpaceName(content.ColorSpace());
	entry->format = content.Format();
}

std::string HoldsText(const Entry& entry)
{
	char text[96];
	if (entry.holds == "bitmap") {
		snprintf(text, sizeof(text), "bitmap %dx%d %s", entry.width, entry.height,
			entry.colorSpace.c_str());
	} else if (entry.holds == "picture") {
		snprintf(text, sizeof(text), "picture %dx%d", entry.width, entry.height);
	} else if (entry.holds == "stream") {
		snprintf(text, sizeof(text), "bitmap stream %dx%d", entry.width, entry.height);
	} else if (entry.holds == "image") {
		snprintf(text, sizeof(text), "image %s %dx%d", entry.format.c_str(), entry.width,
			entry.height);
	} else if (entry.holds == "message") {
		snprintf(text, sizeof(text), "message %s", CodeText(entry.what).c_str());
	} else {
		return entry.holds;
	}
	return text;
}

std::string TypeName(type_code type)
{
	char name[256];
	char chars[256];
	TypeString(type, name);
	Long2Str(static_cast<int32>(type), chars);
	return strcmp(name, chars) != 0 ? name : "";
}

// The four characters of an ID, when all four print.
std::string IdChars(int32 id)
{
	char chars[256];
	Long2Str(id, chars);
	if (strlen(chars) != 4)
		return "";
	for (int i = 0; i < 4; i++) {
		unsigned char c = static_cast<unsigned char>(chars[i]);
		if (c < 0x20 || c > 0x7e)
			return "";
	}
	return chars;
}

// A name between double quotes, with quotes, backslashes and control bytes escaped.
std::string Quoted(const std::string& text)
{
	std::string out = "\"";
	for (unsigned char c : text) {
		if (c == '"' || c == '\\') {
			out += '\\';
			out += static_cast<char>(c);
		} else if (c < 0x20 || c == 0x7f) {
			char escaped[8];
			snprintf(escaped, sizeof(escaped), "\\x%02X", c);
			out += escaped;
		} else {
			out += static_cast<char>(c);
		}
	}
	return out + "\"";
}

// A JSON string; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text)
{
	std::string out = "\"";
	size_t i = 0;
	while (i < text.size()) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		if (c < 0x80) {
			if (c == '"' || c == '\\') {
				out += '\\';
				out += static_cast<char>(c);
			} else if (c < 0x20) {
				char escaped[8];
				snprintf(escaped, sizeof(escaped), "\\u%04x", c);
				out += escaped;
			} else {
				out += static_cast<char>(c);
			}
			i++;
			continue;
		}
		size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
		bool valid = length > 0 && i + length <= text.size();
		for (size_t k = 1; valid && k < length; k++)
			valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
		if (valid && length == 3) {
			unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
			valid = !(c == 0xe0 && c1 < 0xa0) && !(c == 0xed && c1 >= 0xa0);
		}
		if (valid && length == 4) {
			unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
			valid = !(c == 0xf0 && c1 < 0x90) && !(c == 0xf4 && c1 >= 0x90);
		}
		if (valid) {
			out.append(text, i, length);
			i += length;
		} else {
			out += "\xEF\xBF\xBD";
			i++;
		}
	}
	return out + "\"";
}

// A code without its apostrophes: "RAWT", or "0x00000000".
std::string Bare(const std::string& code)
{
	return code.size() == 6 && code[0] == '\'' ? code.substr(1, 4) : code;
}

std::string JsonNumberOrNull(bool present, long long value)
{
	return present ? std::to_string(value) : "null";
}

std::string JsonTextOrNull(const std::string& text)
{
	return text.empty() ? "null" : JsonString(text);
}

status_t ReadEntries(const char* path, std::vector<Entry>* entries)
{
	BFile file;
	BResources resources;
	status_t status = OpenForReading(path, &file, &resources);
	if (status != B_OK)
		return status;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
		Entry entry;
		entry.index = i;
		entry.type = type;
		entry.id = id;
		entry.name = name != nullptr ? name : "";
		entry.size = length;
		size_t size = 0;
		std::string reason;
		const void* data = LoadAt(&resources, i, &size, &reason);
		if (reason.empty())
			Describe(data, size, &entry);
		else
			entry.holds = "unknown";
		entries->push_back(entry);
	}
	return B_OK;
}

void PrintText(const std::vector<Entry>& entries)
{
	// Columns as wide as their widest cell, so that a listing reads as a table.
	size_t indexWidth = 1;
	size_t typeWidth = 0;
	size_t idWidth = 1;
	size_t sizeWidth = 1;
	size_t nameWidth = 2;
	std::vector<std::string> types;
	std::vector<std::string> ids;
	std::vector<std::string> names;
	for (const Entry& entry : entries) {
		std::string typeName = TypeName(entry.type);
		std::string type = CodeText(entry.type) + (typeName.empty() ? "" : " " + typeName);
		std::string idChars = IdChars(entry.id);
		std::string id = std::to_string(entry.id) + (idChars.empty() ? "" : " '" + idChars + "'");
		types.push_back(type);
		ids.push_back(id);
		names.push_back(Quoted(entry.name));
		indexWidth = std::max(indexWidth, std::to_string(entry.index).size());
		typeWidth = std::max(typeWidth, type.size());
		idWidth = std::max(idWidth, id.size());
		sizeWidth = std::max(sizeWidth, std::to_string(entry.size).size());
		nameWidth = std::max(nameWidth, names.back().size());
	}
	for (size_t i = 0; i < entries.size(); i++) {
		printf("%*d  %-*s  %*s  %*zu  %-*s  %s\n", int(indexWidth), entries[i].index,
			int(typeWidth), types[i].c_str(), int(idWidth), ids[i].c_str(), int(sizeWidth),
			entries[i].size, int(nameWidth), names[i].c_str(), HoldsText(entries[i]).c_str());
	}
}

void PrintJson(const std::string& file, const Entry& entry, bool first)
{
	bool image = entry.holds == "bitmap" || entry.holds == "picture" || entry.holds == "stream"
		|| entry.holds == "image";
	printf("%s{\"file\": %s, \"index\": %d, \"type\": %s, \"type_code\": %u, "
		"\"type_name\": %s, \"id\": %d, \"id_chars\": %s, \"size\": %zu, \"name\": %s, "
		"\"holds\": \"%s\", \"width\": %s, \"height\": %s, \"color_space\": %s, "
		"\"what\": %s, \"format\": %s}",
		first ? "" : ",\n ", JsonString(file).c_str(), entry.index,
		JsonString(Bare(CodeText(entry.type))).c_str(), entry.type,
		JsonTextOrNull(TypeName(entry.type)).c_str(), entry.id,
		JsonTextOrNull(IdChars(entry.id)).c_str(), entry.size, JsonString(entry.name).c_str(),
		entry.holds.c_str(), JsonNumberOrNull(image, entry.width).c_str(),
		JsonNumberOrNull(image, entry.height).c_str(),
		JsonTextOrNull(entry.colorSpace).c_str(),
		entry.holds == "message" ? JsonString(Bare(CodeText(entry.what))).c_str() : "null",
		JsonTextOrNull(entry.format).c_str());
}

}  // namespace

int RunList(const Command& command, int argc, char** argv)
{
	CommandLine line({}, {"--json"});
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	if (line.Words().empty())
		return UsageError(command.usage, "no file given");

	// Every file is read before anything is printed: a listing is whole or absent.
	std::vector<std::vector<Entry>> listings;
	for (const std::string& path : line.Words()) {
		listings.emplace_back();
		status_t status = ReadEntries(path.c_str(), &listings.back());
		if (status != B_OK)
			return Fail(path, ReasonFor(status));
	}

	bool json = line.Has("--json");
	bool several = line.Words().size() > 1;
	bool first = true;
	if (json)
		printf("[");
	for (size_t f = 0; f < listings.size(); f++) {
		const std::string& path = line.Words()[f];
		if (json) {
			for (const Entry& entry : listings[f]) {
				PrintJson(path, entry, first);
				first = false;
			}
			continue;
		}
		if (several)
			printf("%s%s:\n", f > 0 ? "\n" : "", path.c_str());
		PrintText(listings[f]);
	}
	if (json)
		printf("]\n");
	return fflush(stdout) == 0 ? 0 : Fail("standard output", "cannot be written");
}
