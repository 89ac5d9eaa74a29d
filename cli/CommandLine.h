// One command's arguments: the words that are not options, and the options
// it was given. Options take their value as the next word or after '=';
// "--" ends the options.
#pragma once

#include <map>
#include <string>
#include <vector>

class CommandLine {
public:
	// valueOptions take a value ("--id", "-o"); flagOptions stand alone.
	CommandLine(std::vector<std::string> valueOptions, std::vector<std::string> flagOptions);

	// False, with the reason in Error(), for an unknown option, a missing
	// value, or an option given twice.
	bool Parse(int argc, char** argv);
	const std::string& Error() const { return fError; }

	const std::vector<std::string>& Words() const { return fWords; }
	bool Has(const std::string& option) const { return fValues.count(option) != 0; }
	const char* Value(const std::string& option) const;

private:
	std::vector<std::string> fValueOptions;
	std::vector<std::string> fFlagOptions;
	std::vector<std::string> fWords;
	std::map<std::string, std::string> fValues;
	std::string fError;
};
