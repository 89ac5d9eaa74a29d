/*
 * Sorts a command's arguments into plain words and options, matching each dashed word against the
 * two lists given at construction. Parse stops at the first problem and leaves its text for Error;
 * what it stored before that stays. Has and Value read the map that Parse fills, so they find
 * nothing before it has run.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstring>

CommandLine::CommandLine(std::vector<std::string> valueOptions,
	std::vector<std::string> flagOptions)
	: fValueOptions(std::move(valueOptions)), fFlagOptions(std::move(flagOptions))
{
	fFlagOptions.push_back("--help");
}

bool CommandLine::Parse(int argc, char** argv)
{
	bool optionsEnded = false;
	for (int i = 0; i < argc; i++) {
		std::string word = argv[i];
		// A lone "-" is too short to be an option and stays a word.
		if (optionsEnded || word.size() < 2 || word[0] != '-') {
			fWords.push_back(word);
			continue;
		}
		if (word == "--") {
			optionsEnded = true;
			continue;
		}
		std::string value;
		bool inlineValue = false;
		size_t equals = word.find('=');
		if (word.rfind("--", 0) == 0 && equals != std::string::npos) {
			value = word.substr(equals + 1);
			word = word.substr(0, equals);
			inlineValue = true;
		}
		bool takesValue = std::find(fValueOptions.begin(), fValueOptions.end(), word)
			!= fValueOptions.end();
		bool isFlag = std::find(fFlagOptions.begin(), fFlagOptions.end(), word)
			!= fFlagOptions.end();
		if (!takesValue && !isFlag) {
			fError = "unknown option " + word;
			return false;
		}
		if (isFlag && inlineValue) {
			fError = "option " + word + " takes no value";
			return false;
		}
		if (takesValue && !inlineValue) {
			if (i + 1 >= argc) {
				fError = "option " + word + " needs a value";
				return false;
			}
			value = argv[++i];
		}
		// Flags are stored too, with an empty value, so this test catches a repeat of either kind.
		if (Has(word)) {
			fError = "option " + word + " given twice";
			return false;
		}
		fValues[word] = value;
	}
	return true;
}

// Null means the option was not given; a flag that was given yields an empty string.
const char* CommandLine::Value(const std::string& option) const
{
	auto found = fValues.find(option);
	return found != fValues.end() ? found->second.c_str() : nullptr;
}
