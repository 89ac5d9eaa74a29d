#include "CommandLine.h"

#include <getopt.h>

#include <cstring>

namespace {

// getopt_long reports a long option by this value plus its place in the
// table, which no short option's character reaches.
constexpr int kLongBase = 0x100;

bool IsShort(const std::string& option)
{
	return option.size() == 2 && option[0] == '-' && option[1] != '-';
}

// The option as the user typed it, without a value given after '='.
std::string Typed(const char* word)
{
	std::string text = word != nullptr ? word : "";
	size_t equals = text.find('=');
	if (text.rfind("--", 0) == 0 && equals != std::string::npos)
		text.resize(equals);
	return text;
}

// How many long options begin with prefix.
int Matches(const std::vector<std::string>& names, const std::string& prefix)
{
	int count = 0;
	for (const std::string& name : names)
		count += !name.empty() && name.rfind(prefix, 0) == 0 ? 1 : 0;
	return count;
}

}  // namespace

CommandLine::CommandLine(std::vector<std::string> valueOptions,
	std::vector<std::string> flagOptions)
	: fValueOptions(std::move(valueOptions)), fFlagOptions(std::move(flagOptions))
{
	fFlagOptions.push_back("--help");
	fFlagOptions.push_back("-h");
}

bool CommandLine::Note(const std::string& option, const char* value)
{
	// -h is --help by another name.
	const std::string& name = option == "-h" ? std::string("--help") : option;
	if (Has(name)) {
		fError = "option " + name + " given twice";
		return false;
	}
	fValues[name] = value != nullptr ? value : "";
	return true;
}

bool CommandLine::Parse(int argc, char** argv)
{
	// Every option, value-taking ones first: a long option's index in this
	// list is its place in the table.
	std::vector<std::string> all = fValueOptions;
	all.insert(all.end(), fFlagOptions.begin(), fFlagOptions.end());
	size_t valueCount = fValueOptions.size();

	// '-': words come back in their place, whatever POSIXLY_CORRECT says;
	// ':': a missing value is told apart from an unknown option.
	std::string shortOptions = "-:";
	std::vector<struct option> longOptions;
	std::vector<std::string> longNames;
	longNames.reserve(all.size());
	for (size_t i = 0; i < all.size(); i++) {
		if (IsShort(all[i])) {
			shortOptions += all[i][1];
			if (i < valueCount)
				shortOptions += ':';
			longNames.emplace_back();
			continue;
		}
		longNames.push_back(all[i].substr(2));
	}
	for (size_t i = 0; i < all.size(); i++) {
		if (IsShort(all[i]))
			continue;
		longOptions.push_back({longNames[i].c_str(), i < valueCount ? required_argument
			: no_argument, nullptr, kLongBase + static_cast<int>(i)});
	}
	longOptions.push_back({nullptr, 0, nullptr, 0});

	// getopt_long wants the program's name first, and reorders nothing in
	// return-in-order mode, but may still write to the array.
	std::vector<char*> arguments;
	arguments.push_back(const_cast<char*>("tamsel-res"));
	arguments.insert(arguments.end(), argv, argv + argc);
	arguments.push_back(nullptr);
	int count = static_cast<int>(arguments.size()) - 1;

	opterr = 0;
	optind = 0;
	for (;;) {
		int found = getopt_long(count, arguments.data(), shortOptions.c_str(),
			longOptions.data(), nullptr);
		if (found == -1)
			break;
		if (found == 1) {
			fWords.push_back(optarg);
			continue;
		}
		if (found >= kLongBase) {
			if (!Note(all[size_t(found - kLongBase)], optarg))
				return false;
			continue;
		}
		// A long option's trouble leaves optopt 0 (unknown, ambiguous) or its
		// value in the table, and optind past its word; a short one's, its
		// character.
		bool isLong = optopt == 0 || optopt >= kLongBase;
		std::string typed = isLong ? Typed(arguments[size_t(optind - 1)])
			: std::string("-") + char(optopt);
		if (found == ':') {
			fError = "option " + (optopt >= kLongBase
				? "--" + longNames[size_t(optopt - kLongBase)] : typed) + " needs a value";
			return false;
		}
		if (found == '?') {
			if (optopt >= kLongBase)
				fError = "option --" + longNames[size_t(optopt - kLongBase)] + " takes no value";
			else if (isLong && Matches(longNames, typed.substr(2)) > 1)
				fError = "option " + typed + " is ambiguous";
			else
				fError = "unknown option " + typed;
			return false;
		}
		if (!Note(std::string("-") + char(found), optarg))
			return false;
	}
	for (int i = optind; i < count; i++)
		fWords.push_back(arguments[size_t(i)]);
	return true;
}

// Null means the option was not given; a flag that was given yields an empty string.
const char* CommandLine::Value(const std::string& option) const
{
	auto found = fValues.find(option);
	return found != fValues.end() ? found->second.c_str() : nullptr;
}
