// Limits the process's address space to what is in use now plus room, for
// the life of the object (or until Lift): the allocations of what runs
// meanwhile fail as on a machine out of memory.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

inline size_t AddressSpaceInUse()
{
	std::ifstream status("/proc/self/status");
	std::string key;
	while (status >> key) {
		if (key == "VmSize:") {
			size_t kilobytes = 0;
			status >> kilobytes;
			return kilobytes * 1024;
		}
		status.ignore(4096, '\n');
	}
	return 0;
}

class AddressSpaceLimit {
public:
	explicit AddressSpaceLimit(size_t room)
	{
		getrlimit(RLIMIT_AS, &fSaved);
		size_t inUse = AddressSpaceInUse();
		struct rlimit limit = fSaved;
		limit.rlim_cur = static_cast<rlim_t>(inUse + room);
		fSet = inUse > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
	}
	~AddressSpaceLimit() { Lift(); }
	AddressSpaceLimit(const AddressSpaceLimit&) = delete;
	AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

	void Lift()
	{
		if (fSet)
			setrlimit(RLIMIT_AS, &fSaved);
		fSet = false;
	}
	bool IsSet() const { return fSet; }

private:
	struct rlimit fSaved;
	bool fSet = false;
};
