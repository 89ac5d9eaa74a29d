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

#include <nlohmann/json.hpp>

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
	// TypeString's answer counts as a name only when it differs from what Long2Str makes of the
	// same number; otherwise it would just repeat the code, and the empty result means no name.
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
	// Bytes are taken as unsigned so that those from 0x80 up do not turn negative and pass for
	// control bytes. UTF-8 text goes through unchanged.
	for (unsigned char c : text) {
		if (c == '"' || c == '\\') {
			out += '\\';
			out += static_cast<char>(c);
		} else if (c < 0x20 || c == 0x7f) {
			char escaped[8];
			// A newline becomes \x0A: four characters and the terminator, well within the buffer.
			snprintf(escaped, sizeof(escaped), "\\x%02X", c);
			out += escaped;
		} else {
			out += static_cast<char>(c);
		}
	}
	return out + "\"";
}

// A code without its apostrophes: "RAWT", or "0x00000000".
std::string Bare(const std::string& code)
{
	// CodeText gives either six characters with apostrophes or ten of hexadecimal, so the length
	// and the first character tell them apart.
	return code.size() == 6 && code[0] == '\'' ? code.substr(1, 4) : code;
}

nlohmann::ordered_json TextOrNull(const std::string& text)
{
	return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

// Appends one entry per resource in index order. A resource that cannot be loaded still gets its
// entry; only a failure to open the file is returned as an error.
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
		// This size comes from the resource's listing information, so it is known even when
		// loading the data fails below.
		entry.size = length;
		size_t size = 0;
		std::string reason;
		const void* data = LoadAt(&resources, i, &size, &reason);
		// An empty resource gives no reason either; Describe then gets null data and leaves it as
		// "data".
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
		indexWidth = std::max(indexWidth, std::to_string(entry.index + 1).size());
		typeWidth = std::max(typeWidth, type.size());
		idWidth = std::max(idWidth, id.size());
		sizeWidth = std::max(sizeWidth, std::to_string(entry.size).size());
		nameWidth = std::max(nameWidth, names.back().size());
	}
	for (size_t i = 0; i < entries.size(); i++) {
		printf("%*d  %-*s  %*s  %*zu  %-*s  %s\n", int(indexWidth), entries[i].index + 1,
			int(typeWidth), types[i].c_str(), int(idWidth), ids[i].c_str(), int(sizeWidth),
			entries[i].size, int(nameWidth), names[i].c_str(), HoldsText(entries[i]).c_str());
	}
}

// One object per resource, its keys in the order tamsel-res(1) gives them.
nlohmann::ordered_json JsonFor(const std::string& file, const Entry& entry)
{
	bool image = entry.holds == "bitmap" || entry.holds == "picture" || entry.holds == "stream"
		|| entry.holds == "image";
	nlohmann::ordered_json object;
	object["file"] = file;
	object["index"] = entry.index + 1;
	object["type"] = Bare(CodeText(entry.type));
	object["type_code"] = entry.type;
	object["type_name"] = TextOrNull(TypeName(entry.type));
	object["id"] = entry.id;
	object["id_chars"] = TextOrNull(IdChars(entry.id));
	object["size"] = entry.size;
	object["name"] = entry.name;
	object["holds"] = entry.holds;
	object["width"] = image ? nlohmann::ordered_json(entry.width) : nullptr;
	object["height"] = image ? nlohmann::ordered_json(entry.height) : nullptr;
	object["color_space"] = TextOrNull(entry.colorSpace);
	object["what"] = entry.holds == "message" ? nlohmann::ordered_json(Bare(CodeText(entry.what)))
		: nullptr;
	object["format"] = TextOrNull(entry.format);
	return object;
}

// One object a line, so that line tools can read the listing too; bytes of a
// name or path that are not UTF-8 become U+FFFD.
void PrintJson(const std::string& file, const Entry& entry, bool first)
{
	std::string text = JsonFor(file, entry).dump(-1, ' ', false,
		nlohmann::ordered_json::error_handler_t::replace);
	printf("%s%s", first ? "" : ",\n ", text.c_str());
}

// The values --id, --name or --type may take in these files, one a line,
// for the shell's completion: not shown in the help, and no listing.
int PrintValues(const Command& command, const std::string& kind,
	const std::vector<std::string>& paths)
{
	if (kind != "id" && kind != "name" && kind != "type")
		return UsageError(command.usage, "--complete takes id, name or type");
	std::vector<std::string> values;
	for (const std::string& path : paths) {
		BFile file;
		BResources resources;
		if (OpenForReading(path.c_str(), &file, &resources) != B_OK)
			continue;
		type_code type;
		int32 id;
		const char* name;
		size_t length;
		for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
			if (kind == "id") {
				values.push_back(std::to_string(id));
				if (std::string chars = IdChars(id); !chars.empty())
					values.push_back(chars);
			} else if (kind == "type") {
				// The form --type takes: four characters, or 0x and eight hex digits.
				values.push_back(Bare(CodeText(type)));
			} else if (name != nullptr && name[0] != '\0' && strchr(name, '\n') == nullptr) {
				values.push_back(name);
			}
		}
	}
	std::vector<std::string> printed;
	for (const std::string& value : values) {
		if (std::find(printed.begin(), printed.end(), value) != printed.end())
			continue;
		printf("%s\n", value.c_str());
		printed.push_back(value);
	}
	return 0;
}

}  // namespace

int RunList(const Command& command, int argc, char** argv)
{
	CommandLine line({"--complete"}, {"--json"});
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	if (line.Words().empty())
		return UsageError(command.usage, "no file given");
	if (line.Has("--complete"))
		return PrintValues(command, line.Value("--complete"), line.Words());

	// Each file is read whole before its listing is printed: a listing is
	// whole or absent. A file that cannot be read is said so, and the
	// others are listed all the same.
	bool json = line.Has("--json");
	bool several = line.Words().size() > 1;
	bool first = true;
	bool listed = false;
	int status = 0;
	if (json)
		printf("[");
	for (const std::string& path : line.Words()) {
		std::vector<Entry> entries;
		status_t read = ReadEntries(path.c_str(), &entries);
		if (read != B_OK) {
			fflush(stdout);
			status = Fail(path, ReasonFor(read));
			continue;
		}
		if (json) {
			for (const Entry& entry : entries) {
				PrintJson(path, entry, first);
				first = false;
			}
			continue;
		}
		if (several)
			printf("%s%s:\n", listed ? "\n" : "", path == "-" ? "standard input" : path.c_str());
		listed = true;
		PrintText(entries);
	}
	if (json)
		printf("]\n");
	// A failure to write is said as the process ends.
	return status;
}
