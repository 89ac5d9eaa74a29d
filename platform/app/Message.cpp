/*
 * Keeps a message as a code in `what` plus a list of named fields, each holding items of one type
 * as raw bytes. The typed Add, Replace and Find methods convert between values and bytes and meet
 * in AddItem, ReplaceItem and FindItem, which check name and type; shared pieces take a path of
 * their own. A field appears with its first item and goes with its last. Flattening hands `what`
 * and the fields to MessageFlattener, and what MessageUnflattener reads back replaces the old
 * fields as a whole. Finders that return a pointer return the item itself, not a copy, so it must
 * not be used after that field changes.
 */
#include "Message.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "../storage/Entry.h"
#include "Messenger.h"
#include "detail/MessageFlattener.h"
#include "detail/MessageFormat.h"
#include "detail/MessageUnflattener.h"

using platform::detail::MessageFlattener;
using platform::detail::MessageUnflattener;

// Items hold their values in the byte order of the flattened form, which is
// the host's own on every machine this runs on.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
	"message items are stored little-endian, as flattened");

namespace {

// The wildcard works on the requested side only; AddItem and AddSharedData refuse B_ANY_TYPE as a
// field's own type.
bool TypeMatches(type_code requested, type_code actual)
{
	return requested == B_ANY_TYPE || requested == actual;
}

// An entry_ref item is the folder's path and the leaf name, each ended by a
// NUL. Keeping the two parts apart (rather than one joined path) gives back
// exactly the ref that was added, including one with an empty leaf.
std::string RefBytes(const entry_ref& ref)
{
	// Directory "/home" with name "file" gives 5 + 1 + 4 + 1 = 11 bytes; with an empty name it
	// gives 7, the last two both NUL.
	std::string bytes = ref.directory;
	bytes.push_back('\0');
	bytes += ref.name;
	bytes.push_back('\0');
	return bytes;
}

// Accepts two NUL-terminated parts and nothing more. ref is written only after the whole item has
// been checked, so a failure leaves it as it was.
bool ParseRef(const char* data, size_t size, entry_ref* ref)
{
	// Two empty parts take 2 bytes, the least possible. Testing the size first also keeps
	// data[size - 1] inside the item.
	if (size < 2 || data[size - 1] != '\0')
		return false;
	// The search leaves out the final NUL, so split can only be the one between the parts. For
	// "/home" and "file" it is found at offset 5, and the name is the 4 bytes from offset 6. One
	// more NUL among those would mean a third part, which is refused.
	const char* split = static_cast<const char*>(memchr(data, '\0', size - 1));
	if (split == nullptr || memchr(split + 1, '\0', data + size - 1 - (split + 1)) != nullptr)
		return false;
	ref->directory.assign(data, split);
	ref->name.assign(split + 1, data + size - 1);
	return true;
}

bool IsTerminatedString(const void* data, ssize_t size)
{
	// The size is tested first, so that an empty item is refused without reading the byte before
	// it.
	return size >= 1 && static_cast<const char*>(data)[size - 1] == '\0';
}

std::string FourCharacters(uint32 code)
{
	std::string text;
	// Goes from the highest byte down, so 0x50415354 reads as "PAST".
	for (int shift = 24; shift >= 0; shift -= 8) {
		const unsigned char c = static_cast<unsigned char>(code >> shift);
		// isprint takes only unsigned char values or EOF, which is why c is unsigned. A dot stands
		// in for an unprintable byte, so the text keeps its four characters.
		text.push_back(isprint(c) ? static_cast<char>(c) : '.');
	}
	return text;
}

void Indent(int depth)
{
	// Pads an empty string to the width: depth 2 prints 8 spaces, depth 0 prints nothing.
	printf("%*s", depth * 4, "");
}

}  // namespace

BMessage::BMessage() = default;

BMessage::BMessage(uint32 newWhat) : what(newWhat) {}

BMessage::BMessage(const BMessage& other) = default;

BMessage& BMessage::operator=(const BMessage& other) = default;

BMessage::~BMessage() = default;

// ---- fields -----------------------------------------------------------------

BMessage::Field* BMessage::FindField(const char* name)
{
	// Reuses the const search; casting const away is allowed because this overload runs on a
	// message that is not const. The result points into fFields, so adding or removing a field can
	// leave it dangling.
	return const_cast<Field*>(static_cast<const BMessage*>(this)->FindField(name));
}

const BMessage::Field* BMessage::FindField(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (const Field& field : fFields) {
		if (field.Name() == name)
			return &field;
	}
	return nullptr;
}

// Finds a field by its position among those of the requested type. With fields of type int32,
// string and int32, asking for int32 at index 1 gives the third field. B_BAD_TYPE means that no
// field matched, B_BAD_INDEX that some did but the index is negative or too high.
status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	bool anyOfType = false;
	int32 seen = 0;
	for (const Field& field : fFields) {
		if (!TypeMatches(typeRequested, field.Type()))
			continue;
		anyOfType = true;
		// Only matching fields advance seen, and the comparison uses its value before the
		// increment, so index 0 is the first match.
		if (seen++ != index)
			continue;
		// This is the field's own name, not a copy: the caller must neither write to it nor free
		// it, and must not use it once the field is gone.
		if (nameFound != nullptr)
			*nameFound = const_cast<char*>(field.Name().c_str());
		if (typeFound != nullptr)
			*typeFound = field.Type();
		if (countFound != nullptr)
			*countFound = field.CountItems();
		return B_OK;
	}
	return anyOfType ? static_cast<status_t>(B_BAD_INDEX) : static_cast<status_t>(B_BAD_TYPE);
}

// A name that is not found still sets the outputs, to B_ANY_TYPE and 0 items, while a null name
// leaves them untouched. Either output may be null when the caller does not want it.
status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = FindField(name);
	if (typeFound != nullptr)
		*typeFound = field ? field->Type() : static_cast<type_code>(B_ANY_TYPE);
	if (countFound != nullptr)
		*countFound = field ? field->CountItems() : 0;
	return field != nullptr ? static_cast<status_t>(B_OK) : static_cast<status_t>(B_NAME_NOT_FOUND);
}

// Answers a missing name in the same way, with false for the fixed size.
status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = FindField(name);
	if (typeFound != nullptr)
		*typeFound = field ? field->Type() : static_cast<type_code>(B_ANY_TYPE);
	if (fixedSize != nullptr)
		*fixedSize = field ? field->IsFixedSize() : false;
	return field != nullptr ? static_cast<status_t>(B_OK) : static_cast<status_t>(B_NAME_NOT_FOUND);
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	// With B_ANY_TYPE this counts all fields. It counts names, not items: one field with three
	// items adds 1.
	for (const Field& field : fFields) {
		if (TypeMatches(type, field.Type()))
			count++;
	}
	return count;
}

bool BMessage::IsEmpty() const
{
	return fFields.empty();
}

// The order of the fields does not matter. Since both messages have the same number of fields, and
// names do not repeat within a message built by the Add methods, finding a partner for each field
// here leaves none over in the other.
bool BMessage::HasSameData(const BMessage& other) const
{
	if (what != other.what || fFields.size() != other.fFields.size())
		return false;
	for (size_t i = 0; i < fFields.size(); i++) {
		const Field& mine = fFields[i];
		// Usually both hold their fields in the same order; look further only when not.
		const Field* theirs = other.fFields[i].Name() == mine.Name() ? &other.fFields[i]
			: other.FindField(mine.Name().c_str());
		if (theirs == nullptr || !mine.HasSameData(*theirs))
			return false;
	}
	return true;
}

status_t BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if (it->Name() == name) {
			// erase invalidates the iterator, so the loop has to end here.
			fFields.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (status_t status = field->RemoveItem(index); status != B_OK)
		return status;
	// A field without items is dropped, which frees its name for use with another type; otherwise
	// AddItem would go on comparing with the old one. The pointer difference is the field's index,
	// so the third field gives begin() + 2.
	if (field->CountItems() == 0)
		fFields.erase(fFields.begin() + (field - fFields.data()));
	return B_OK;
}

status_t BMessage::MakeEmpty()
{
	// Only the fields go; `what` keeps its value.
	fFields.clear();
	return B_OK;
}

// ---- printing ---------------------------------------------------------------

void BMessage::PrintToStream() const
{
	Print(0);
	// Flushed once here rather than in Print, which calls itself for nested messages.
	fflush(stdout);
}

// Print hands its items depth + 2, and a nested message prints one deeper, so each nesting adds 3:
// items are at depth 2, then 5, then 8. At 8 the limit applies, so two levels of nested messages
// are written out and a third appears as plain bytes. This also bounds the recursion, however deep
// the data goes.
constexpr int kMaxPrintDepth = 8;

// Each typed branch for a fixed-size value also demands the exact size. An item of the wrong size,
// such as a B_INT32_TYPE of 2 bytes, falls through to the byte dump at the end instead of being
// read past its end.
void BMessage::PrintItem(type_code type, const char* data, size_t size, int depth)
{
	auto is = [&](size_t bytes) { return size == bytes; };
	if (type == B_INT8_TYPE && is(1)) {
		printf("%d\n", static_cast<int8>(data[0]));
	} else if (type == B_BOOL_TYPE && is(1)) {
		printf("%s\n", data[0] ? "true" : "false");
	} else if (type == B_INT16_TYPE && is(2)) {
		int16 v;
		// Copied rather than read through a cast pointer, because the item's bytes need not be
		// aligned for the type; the wider types below do the same.
		memcpy(&v, data, 2);
		printf("%d\n", v);
	} else if (type == B_INT32_TYPE && is(4)) {
		int32 v;
		memcpy(&v, data, 4);
		printf("%" PRId32 " (0x%08" PRIx32 ")\n", v, static_cast<uint32>(v));
	} else if (type == B_INT64_TYPE && is(8)) {
		int64 v;
		memcpy(&v, data, 8);
		printf("%" PRId64 "\n", v);
	} else if (type == B_FLOAT_TYPE && is(4)) {
		float v;
		memcpy(&v, data, 4);
		printf("%g\n", v);
	} else if (type == B_DOUBLE_TYPE && is(8)) {
		double v;
		memcpy(&v, data, 8);
		printf("%g\n", v);
	} else if (type == B_POINT_TYPE && is(8)) {
		float v[2];
		memcpy(v, data, sizeof v);
		printf("BPoint(x:%g, y:%g)\n", v[0], v[1]);
	} else if (type == B_RECT_TYPE && is(16)) {
		float v[4];
		memcpy(v, data, sizeof v);
		printf("BRect(l:%g, t:%g, r:%g, b:%g)\n", v[0], v[1], v[2], v[3]);
	} else if (type == B_RGB_COLOR_TYPE && is(4)) {
		const uint8* c = reinterpret_cast<const uint8*>(data);
		printf("rgb_color(%u, %u, %u, %u)\n", c[0], c[1], c[2], c[3]);
	} else if (type == B_STRING_TYPE && IsTerminatedString(data, size)) {
		// At most 80 characters are shown, and the dots tell that there were more. strlen stays
		// inside the item because its last byte is known to be NUL; a string with a NUL in the
		// middle is shown only up to there.
		printf("\"%.*s\"%s\n", 80, data, strlen(data) > 80 ? "..." : "");
	} else if (type == B_MESSAGE_TYPE && depth < kMaxPrintDepth) {
		BMessage nested;
		// Decodes into a temporary message just for printing. Bytes that do not decode are
		// reported by size, and the items after them are still printed.
		if (nested.Unflatten(data, size) == B_OK) {
			printf("\n");
			nested.Print(depth + 1);
		} else {
			printf("(%zu bytes, not a message)\n", size);
		}
	} else {
		printf("%zu bytes:", size);
		// An item of 20 bytes shows its first 16 and then dots. The cast to uint8 keeps a negative
		// char from being sign-extended, so 0xff prints as ff and not as ffffffff.
		for (size_t i = 0; i < size && i < 16; i++)
			printf(" %02x", static_cast<uint8>(data[i]));
		printf("%s\n", size > 16 ? " ..." : "");
	}
}

void BMessage::Print(int depth) const
{
	Indent(depth);
	printf("BMessage: what = '%s' (0x%08" PRIx32 "), %zu fields\n", FourCharacters(what).c_str(),
		what, fFields.size());
	for (const Field& field : fFields) {
		Indent(depth + 1);
		printf("\"%s\", type '%s', %" PRId32 " item%s%s\n", field.Name().c_str(),
			FourCharacters(field.Type()).c_str(), field.CountItems(),
			field.CountItems() == 1 ? "" : "s", field.IsFixedSize() ? "" : ", variable size");
		for (int32 i = 0; i < field.CountItems(); i++) {
			size_t size = 0;
			const char* data = field.ItemAt(i, &size);
			Indent(depth + 2);
			printf("[%" PRId32 "] ", i);
			PrintItem(field.Type(), data, size, depth + 2);
		}
	}
}

// ---- flattening -------------------------------------------------------------

ssize_t BMessage::FlattenedSize() const
{
	// Worked out from the fields as they are now, so a size obtained before a change no longer
	// fits afterwards. AddMessage and ReplaceMessage take a negative result as an error code.
	return MessageFlattener(what, fFields).FlattenedSize();
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	// Refused before the cast, which would turn -1 into the largest size_t and so claim a buffer
	// without end.
	if (size < 0)
		return B_BAD_VALUE;
	return MessageFlattener(what, fFields).Flatten(buffer, static_cast<size_t>(size));
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	return MessageFlattener(what, fFields).Flatten(stream, size);
}

status_t BMessage::Flatten(BGatheredData* gathered) const
{
	return MessageFlattener(what, fFields).Flatten(gathered);
}

// The caller must make sure that the buffer really holds as many bytes as its header declares,
// since nothing here can check that; the form with a size is the one to use when the size is
// known. A failure removes the old fields but leaves `what` alone.
status_t BMessage::Unflatten(const char* flatBuffer)
{
	if (flatBuffer == nullptr) {
		fFields.clear();
		return B_BAD_VALUE;
	}
	// Without a size, the header is all there is to go by.
	size_t headerSize = 0;
	size_t total = 0;
	// The length of the header has to be known before the total can be read from it, so the second
	// call depends on the first having succeeded.
	status_t status = MessageUnflattener::HeaderSize(flatBuffer, &headerSize);
	if (status == B_OK)
		status = MessageUnflattener::DeclaredSize(flatBuffer, headerSize, &total);
	if (status != B_OK) {
		fFields.clear();
		return status;
	}
	return Unflatten(flatBuffer, total);
}

// Decodes into a separate reader and takes the result over only when all of it was read, so a
// message never ends up with half of the new fields. On failure it has no fields and still has its
// old `what`.
status_t BMessage::Unflatten(const char* flatBuffer, size_t bufferSize)
{
	MessageUnflattener reader;
	status_t status = reader.Unflatten(flatBuffer, bufferSize);
	if (status != B_OK) {
		fFields.clear();
		return status;
	}
	return Adopt(reader.What(), reader.Fields());
}

status_t BMessage::Unflatten(BDataIO* stream)
{
	if (stream == nullptr) {
		fFields.clear();
		return B_BAD_VALUE;
	}
	// ReadFlattened supplies the buffer and its size. The buffer belongs to this method and is
	// freed on every way out.
	std::unique_ptr<char[]> buffer;
	size_t size = 0;
	if (status_t status = MessageUnflattener::ReadFlattened(stream, &buffer, &size);
		status != B_OK) {
		fFields.clear();
		return status;
	}
	return Unflatten(buffer.get(), size);
}

// Takes the new fields by swapping, without copying their items. The swap puts this message's old
// fields into the caller's vector, where clear destroys them, so the reader is empty afterwards.
status_t BMessage::Adopt(uint32 newWhat, std::vector<Field>& fields)
{
	what = newWhat;
	fFields.swap(fields);
	fields.clear();
	return B_OK;
}

// ---- adding -----------------------------------------------------------------

status_t BMessage::AddItem(const char* name, type_code type, const void* data, size_t size,
	bool fixed)
{
	// A null pointer is acceptable only together with size 0, for an empty item.
	if (name == nullptr || (data == nullptr && size > 0))
		return B_BAD_VALUE;
	// strlen leaves out the NUL, so a name of exactly kMaxNameLength bytes still passes.
	if (strlen(name) > platform::detail::kMaxNameLength)
		return B_BAD_VALUE;
	if (type == B_ANY_TYPE)
		return B_BAD_TYPE;
	// A name already in use gets one more item in its field, provided the type is the same; fixed
	// matters only when the field is created below. Adding an int32 twice under one name gives one
	// field with items 0 and 1, while adding a string under it afterwards gives B_BAD_TYPE.
	if (Field* field = FindField(name)) {
		if (field->Type() != type)
			return B_BAD_TYPE;
		return field->AddItem(data, size);
	}
	try {
		// The field gets its first item before it joins the message, so a failure leaves no empty
		// field behind.
		Field field(name, type, fixed);
		if (status_t status = field.AddItem(data, size); status != B_OK)
			return status;
		fFields.push_back(std::move(field));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 /*count: a sizing hint only*/)
{
	// Stricter than AddItem: null is refused even for 0 bytes. The sign is tested here because the
	// cast below would turn a negative count into a huge one.
	if (numBytes < 0 || data == nullptr)
		return B_BAD_VALUE;
	return AddItem(name, type, data, static_cast<size_t>(numBytes), isFixedSize);
}

status_t BMessage::AddSharedData(const char* name, type_code type, const shared_piece* pieces,
	int32 count)
{
	if (name == nullptr || strlen(name) > platform::detail::kMaxNameLength)
		return B_BAD_VALUE;
	if (type == B_ANY_TYPE)
		return B_BAD_TYPE;
	// Unlike AddItem, this never extends a field: a name in use is refused even when the type is
	// the same, so all pieces have to come in one call.
	if (FindField(name) != nullptr)
		return B_BAD_VALUE;
	try {
		// Filled before it is added, as in AddItem, so pieces that are refused leave the message
		// unchanged.
		Field field(name, type, true);
		if (status_t status = field.AdoptPieces(pieces, count); status != B_OK)
			return status;
		fFields.push_back(std::move(field));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t BMessage::FindSharedData(const char* name, type_code type, shared_piece* piece) const
{
	if (name == nullptr || piece == nullptr)
		return B_BAD_VALUE;
	const Field* field = FindField(name);
	// A field that has no shared piece to give counts as not found, whatever its type. B_BAD_TYPE
	// therefore means that there is a shared piece, but of another type than requested.
	if (field == nullptr || !field->SharedPieceOf(piece))
		return B_NAME_NOT_FOUND;
	if (!TypeMatches(type, field->Type()))
		return B_BAD_TYPE;
	return B_OK;
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
	// FindRect and PrintItem rely on this order of left, top, right, bottom. Going through a plain
	// array fixes the item at 16 bytes, independent of how BRect is laid out.
	const float edges[4] = {rect.left, rect.top, rect.right, rect.bottom};
	return AddItem(name, B_RECT_TYPE, edges, sizeof edges, true);
}

status_t BMessage::AddPoint(const char* name, BPoint point)
{
	const float coordinates[2] = {point.x, point.y};
	return AddItem(name, B_POINT_TYPE, coordinates, sizeof coordinates, true);
}

status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The closing NUL is part of the item, so "abc" takes 4 bytes; without it FindString would
	// answer B_BAD_DATA. Strings differ in length, hence a field that is not of fixed size.
	return AddItem(name, B_STRING_TYPE, string, strlen(string) + 1, false);
}

status_t BMessage::AddString(const char* name, const std::string& string)
{
	// Takes the length from the string itself, so a NUL in the middle is stored too. The
	// std::string form of FindString gives it back whole, while a reader of the const char* form
	// sees the text end there.
	return AddItem(name, B_STRING_TYPE, string.c_str(), string.size() + 1, false);
}

status_t BMessage::AddInt8(const char* name, int8 value)
{
	return AddItem(name, B_INT8_TYPE, &value, sizeof value, true);
}

status_t BMessage::AddInt16(const char* name, int16 value)
{
	return AddItem(name, B_INT16_TYPE, &value, sizeof value, true);
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddItem(name, B_INT32_TYPE, &value, sizeof value, true);
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return AddItem(name, B_INT64_TYPE, &value, sizeof value, true);
}

status_t BMessage::AddBool(const char* name, bool value)
{
	// Stored as one byte, 0 or 1, so that the item does not depend on the size of bool.
	const uint8 byte = value ? 1 : 0;
	return AddItem(name, B_BOOL_TYPE, &byte, sizeof byte, true);
}

status_t BMessage::AddFloat(const char* name, float value)
{
	return AddItem(name, B_FLOAT_TYPE, &value, sizeof value, true);
}

status_t BMessage::AddDouble(const char* name, double value)
{
	return AddItem(name, B_DOUBLE_TYPE, &value, sizeof value, true);
}

status_t BMessage::AddColor(const char* name, rgb_color value)
{
	// The order red, green, blue, alpha is the one FindColor reads back.
	const uint8 bytes[4] = {value.red, value.green, value.blue, value.alpha};
	return AddItem(name, B_RGB_COLOR_TYPE, bytes, sizeof bytes, true);
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	// The item is the address, not what it points at: nothing here copies the target or keeps it
	// alive, so whoever adds it must see that it outlasts the message's use.
	return AddItem(name, B_POINTER_TYPE, &pointer, sizeof pointer, true);
}

status_t BMessage::AddMessenger(const char* name, const BMessenger& messenger)
{
	// A messenger is two plain pointers; its bytes are the item.
	return AddItem(name, B_MESSENGER_TYPE, &messenger, sizeof(BMessenger), true);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	const std::string bytes = RefBytes(*ref);
	return AddItem(name, B_REF_TYPE, bytes.data(), bytes.size(), false);
}

// Stores a flattened snapshot, so later changes to the message do not show in the item. Flattening
// is complete before the field is touched, which lets a message be added even to itself.
status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const ssize_t size = message->FlattenedSize();
	// A negative size is an error code and must be passed on before it is used as the length of an
	// allocation.
	if (size < 0)
		return static_cast<status_t>(size);
	std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
	if (!buffer)
		return B_NO_MEMORY;
	if (status_t status = message->Flatten(buffer.get(), size); status != B_OK)
		return status;
	return AddItem(name, B_MESSAGE_TYPE, buffer.get(), size, false);
}

// ---- finding ----------------------------------------------------------------

status_t BMessage::FindItem(const char* name, type_code type, int32 index, const void** data,
	ssize_t* size) const
{
	*data = nullptr;
	*size = 0;
	// The outputs are already null and 0 here, so each failure below leaves them that way. Name,
	// type and index are checked in that order: B_BAD_INDEX thus tells that the field exists and
	// has the requested type.
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (!TypeMatches(type, field->Type()))
		return B_BAD_TYPE;
	size_t itemSize = 0;
	const char* item = field->ItemAt(index, &itemSize);
	if (item == nullptr)
		return B_BAD_INDEX;
	*data = item;
	*size = static_cast<ssize_t>(itemSize);
	return B_OK;
}

// T has to be the exact form in which the value was stored, such as float[4] for a rectangle.
// value is written only on success, so a caller may set a default beforehand and ignore the
// status.
template <typename T>
status_t BMessage::FindValue(const char* name, type_code type, int32 index, T* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	const void* data = nullptr;
	ssize_t size = 0;
	if (status_t status = FindItem(name, type, index, &data, &size); status != B_OK)
		return status;
	// Items read from files may have any size; never read past one.
	if (size != static_cast<ssize_t>(sizeof(T)))
		return B_BAD_DATA;
	// The item need not be aligned for T, so its bytes are copied. The cast to void* is for class
	// types such as BMessenger, whose bytes are copied over the object.
	memcpy(static_cast<void*>(value), data, sizeof(T));
	return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* numBytes) const
{
	// FindItem writes through both pointers before it checks anything, so they are tested here.
	if (data == nullptr || numBytes == nullptr)
		return B_BAD_VALUE;
	return FindItem(name, type, index, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
	ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindRect(name, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	if (rect == nullptr)
		return B_BAD_VALUE;
	float edges[4];
	// Passing the address of the array makes T float[4], so the item must be 16 bytes; passing
	// edges alone would make T a single float.
	if (status_t status = FindValue(name, B_RECT_TYPE, index, &edges); status != B_OK)
		return status;
	rect->Set(edges[0], edges[1], edges[2], edges[3]);
	return B_OK;
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
	return FindPoint(name, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
	if (point == nullptr)
		return B_BAD_VALUE;
	float coordinates[2];
	if (status_t status = FindValue(name, B_POINT_TYPE, index, &coordinates); status != B_OK)
		return status;
	point->Set(coordinates[0], coordinates[1]);
	return B_OK;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	*string = nullptr;
	// The caller's pointer has been set to null by now, so no failure below leaves an old one in
	// place. On success it points at the message's own bytes, which the caller must not free.
	const void* data = nullptr;
	ssize_t size = 0;
	if (status_t status = FindItem(name, B_STRING_TYPE, index, &data, &size); status != B_OK)
		return status;
	// A string read from a file without its NUL would run past the item.
	if (!IsTerminatedString(data, size))
		return B_BAD_DATA;
	*string = static_cast<const char*>(data);
	return B_OK;
}

status_t BMessage::FindString(const char* name, std::string* string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, std::string* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data = nullptr;
	ssize_t size = 0;
	if (status_t status = FindItem(name, B_STRING_TYPE, index, &data, &size); status != B_OK)
		return status;
	if (!IsTerminatedString(data, size))
		return B_BAD_DATA;
	// size counts the closing NUL, so the 4 bytes of "abc" give 3 characters. This form makes a
	// copy that stays valid when the message changes, and it leaves the caller's string alone on
	// failure.
	string->assign(static_cast<const char*>(data), size - 1);
	return B_OK;
}

status_t BMessage::FindInt8(const char* name, int8* value) const
{
	// The forms without an index read item 0, here and in the other finders.
	return FindValue(name, B_INT8_TYPE, 0, value);
}

status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
	return FindValue(name, B_INT8_TYPE, index, value);
}

status_t BMessage::FindInt16(const char* name, int16* value) const
{
	return FindValue(name, B_INT16_TYPE, 0, value);
}

status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
	return FindValue(name, B_INT16_TYPE, index, value);
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	return FindValue(name, B_INT32_TYPE, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return FindValue(name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
	return FindValue(name, B_INT64_TYPE, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
	return FindValue(name, B_INT64_TYPE, index, value);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	// Read as a number first, because an item from a file may hold a byte other than 0 or 1, and
	// copying that straight into a bool would not give a valid one. A byte of 2 reads as true.
	uint8 byte = 0;
	if (status_t status = FindValue(name, B_BOOL_TYPE, index, &byte); status != B_OK)
		return status;
	*value = byte != 0;
	return B_OK;
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
	return FindValue(name, B_FLOAT_TYPE, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return FindValue(name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
	return FindValue(name, B_DOUBLE_TYPE, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
	return FindValue(name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::FindColor(const char* name, rgb_color* value) const
{
	return FindColor(name, 0, value);
}

status_t BMessage::FindColor(const char* name, int32 index, rgb_color* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	// Four separate bytes, so the colour is rebuilt by component in the order AddColor wrote and
	// not by the layout of rgb_color.
	uint8 bytes[4];
	if (status_t status = FindValue(name, B_RGB_COLOR_TYPE, index, &bytes); status != B_OK)
		return status;
	*value = rgb_color{bytes[0], bytes[1], bytes[2], bytes[3]};
	return B_OK;
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	// T is void* here, so the address itself is copied out. It means something only in the process
	// that added it, and only while its target exists.
	return FindValue(name, B_POINTER_TYPE, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	return FindValue(name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
	return FindMessenger(name, 0, messenger);
}

status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
	// The reverse of AddMessenger: the stored bytes go straight over the caller's object, with the
	// size checked against BMessenger first.
	return FindValue(name, B_MESSENGER_TYPE, index, messenger);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	const void* data = nullptr;
	ssize_t size = 0;
	if (status_t status = FindItem(name, B_REF_TYPE, index, &data, &size); status != B_OK)
		return status;
	// FindItem checks only the type, so the two NULs have to be verified here; a malformed item
	// leaves ref unchanged.
	if (!ParseRef(static_cast<const char*>(data), size, ref))
		return B_BAD_DATA;
	return B_OK;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data = nullptr;
	ssize_t size = 0;
	if (status_t status = FindItem(name, B_MESSAGE_TYPE, index, &data, &size); status != B_OK)
		return status;
	// Each call decodes the item anew into the caller's message. When the item is not found that
	// message is untouched, but when its bytes do not decode it loses its fields.
	return message->Unflatten(static_cast<const char*>(data), static_cast<size_t>(size));
}

int32 BMessage::FindInt32(const char* name) const
{
	int32 value = 0;
	// Gives 0 for a missing name or a wrong type as well as for a stored 0; the form with a status
	// tells them apart.
	return FindInt32(name, &value) == B_OK ? value : 0;
}

const char* BMessage::FindString(const char* name, int32 index) const
{
	const char* string = nullptr;
	// Null stands for every failure, including an item that lacks its closing NUL.
	return FindString(name, index, &string) == B_OK ? string : nullptr;
}

// ---- replacing --------------------------------------------------------------

status_t BMessage::ReplaceItem(const char* name, type_code type, int32 index, const void* data,
	size_t size)
{
	// Replaces only what is there: neither a field nor an item is created when missing. Null data
	// is again acceptable only with size 0.
	if (name == nullptr || (data == nullptr && size > 0))
		return B_BAD_VALUE;
	Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// B_ANY_TYPE passes, which ReplaceData can bring here. The field then keeps its own type, and
	// the caller answers for bytes that suit it.
	if (!TypeMatches(type, field->Type()))
		return B_BAD_TYPE;
	// The index is left for the field to judge, so its status goes back to the caller as it is.
	return field->ReplaceItem(index, data, size);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
	ssize_t numBytes)
{
	if (numBytes < 0 || data == nullptr)
		return B_BAD_VALUE;
	return ReplaceItem(name, type, index, data, static_cast<size_t>(numBytes));
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data,
	ssize_t numBytes)
{
	// The forms without an index replace item 0 and leave later items of the field as they are.
	return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
	return ReplaceRect(name, 0, rect);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
	// The same order and 16 bytes as in AddRect, so FindRect reads a replaced item like an added
	// one.
	const float edges[4] = {rect.left, rect.top, rect.right, rect.bottom};
	return ReplaceItem(name, B_RECT_TYPE, index, edges, sizeof edges);
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
	return ReplacePoint(name, 0, point);
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
	const float coordinates[2] = {point.x, point.y};
	return ReplaceItem(name, B_POINT_TYPE, index, coordinates, sizeof coordinates);
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The new string may be longer or shorter than the old one; the closing NUL is counted, as in
	// AddString.
	return ReplaceItem(name, B_STRING_TYPE, index, string, strlen(string) + 1);
}

status_t BMessage::ReplaceInt8(const char* name, int8 value)
{
	return ReplaceInt8(name, 0, value);
}

status_t BMessage::ReplaceInt8(const char* name, int32 index, int8 value)
{
	return ReplaceItem(name, B_INT8_TYPE, index, &value, sizeof value);
}

status_t BMessage::ReplaceInt16(const char* name, int16 value)
{
	return ReplaceInt16(name, 0, value);
}

status_t BMessage::ReplaceInt16(const char* name, int32 index, int16 value)
{
	return ReplaceItem(name, B_INT16_TYPE, index, &value, sizeof value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
	return ReplaceInt32(name, 0, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
	return ReplaceItem(name, B_INT32_TYPE, index, &value, sizeof value);
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
	return ReplaceInt64(name, 0, value);
}

status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
	return ReplaceItem(name, B_INT64_TYPE, index, &value, sizeof value);
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	// One byte of 0 or 1, as AddBool stores it, since FindBool accepts no other size.
	const uint8 byte = value ? 1 : 0;
	return ReplaceItem(name, B_BOOL_TYPE, index, &byte, sizeof byte);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
	return ReplaceFloat(name, 0, value);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
	return ReplaceItem(name, B_FLOAT_TYPE, index, &value, sizeof value);
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
	return ReplaceDouble(name, 0, value);
}

status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
	return ReplaceItem(name, B_DOUBLE_TYPE, index, &value, sizeof value);
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
	// The address of the parameter is passed because the pointer's own bytes are the item, as in
	// AddPointer.
	return ReplaceItem(name, B_POINTER_TYPE, index, &pointer, sizeof pointer);
}

status_t BMessage::ReplaceMessenger(const char* name, const BMessenger& messenger)
{
	// This reaches only item 0; a later messenger can be replaced through ReplaceData with its
	// index.
	return ReplaceItem(name, B_MESSENGER_TYPE, 0, &messenger, sizeof(BMessenger));
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	// Built by the same helper as in AddRef, so ParseRef can read it back; bytes lives until
	// ReplaceItem returns.
	const std::string bytes = RefBytes(*ref);
	return ReplaceItem(name, B_REF_TYPE, index, bytes.data(), bytes.size());
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// The new bytes are complete before the old item is touched, so an error in sizing, allocating
	// or flattening leaves the old message in place.
	const ssize_t size = message->FlattenedSize();
	if (size < 0)
		return static_cast<status_t>(size);
	std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
	if (!buffer)
		return B_NO_MEMORY;
	if (status_t status = message->Flatten(buffer.get(), size); status != B_OK)
		return status;
	return ReplaceItem(name, B_MESSAGE_TYPE, index, buffer.get(), size);
}

// ---- testing for data -------------------------------------------------------

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	const void* data = nullptr;
	ssize_t size = 0;
	// Tells only that there is an item of this type at this index, not that its bytes are well
	// formed. An int32 item of 2 bytes counts as present here, although FindInt32 answers
	// B_BAD_DATA for it. A null name or a negative answer from the lookup gives false.
	return FindItem(name, type, index, &data, &size) == B_OK;
}

bool BMessage::HasRect(const char* name, int32 index) const
{
	return HasData(name, B_RECT_TYPE, index);
}

bool BMessage::HasPoint(const char* name, int32 index) const
{
	return HasData(name, B_POINT_TYPE, index);
}

bool BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}

bool BMessage::HasInt8(const char* name, int32 index) const
{
	return HasData(name, B_INT8_TYPE, index);
}

bool BMessage::HasInt16(const char* name, int32 index) const
{
	return HasData(name, B_INT16_TYPE, index);
}

bool BMessage::HasInt32(const char* name, int32 index) const
{
	return HasData(name, B_INT32_TYPE, index);
}

bool BMessage::HasInt64(const char* name, int32 index) const
{
	return HasData(name, B_INT64_TYPE, index);
}

bool BMessage::HasBool(const char* name, int32 index) const
{
	return HasData(name, B_BOOL_TYPE, index);
}

bool BMessage::HasFloat(const char* name, int32 index) const
{
	return HasData(name, B_FLOAT_TYPE, index);
}

bool BMessage::HasDouble(const char* name, int32 index) const
{
	return HasData(name, B_DOUBLE_TYPE, index);
}

bool BMessage::HasPointer(const char* name, int32 index) const
{
	return HasData(name, B_POINTER_TYPE, index);
}

bool BMessage::HasMessenger(const char* name, int32 index) const
{
	return HasData(name, B_MESSENGER_TYPE, index);
}

bool BMessage::HasRef(const char* name, int32 index) const
{
	return HasData(name, B_REF_TYPE, index);
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
	// The nested bytes are not decoded, so FindMessage can still fail after this has said true.
	return HasData(name, B_MESSAGE_TYPE, index);
}
