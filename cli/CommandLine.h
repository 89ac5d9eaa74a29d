// One command's arguments: the words that are not options, and the options
// it was given, read by getopt_long as GNU tools read theirs: "--opt value",
// "--opt=value", an unambiguous abbreviation of a long option, "-oVALUE" and
// "-o VALUE" for a short one, options anywhere among the words, and "--"
// ending the options. Every command takes --help and -h.
#pragma once

#include <map>
#include <string>
#include <vector>

class CommandLine {
public:
	// valueOptions take a value ("--id", "-o"); flagOptions stand alone.
	CommandLine(std::vector<std::string> valueOptions, std::vector<std::string> flagOptions);

	// False, with the reason in Error(), for an unknown or ambiguous option,
	// a missing value, a value given to a flag, or an option given twice.
	bool Parse(int argc, char** argv);
	const std::string& Error() const { return fError; }

	const std::vector<std::string>& Words() const { return fWords; }
	bool Has(const std::string& option) const { return fValues.count(option) != 0; }
	const char* Value(const std::string& option) const;

private:
	bool Note(const std::string& option, const char* value);

	std::vector<std::string> fValueOptions;
	std::vector<std::string> fFlagOptions;
	std::vector<std::string> fWords;
	std::map<std::string, std::string> fValues;
	std::string fError;
};
