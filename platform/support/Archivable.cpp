/*
 * Gives BArchivable's virtual destructor, and with it the vtable, one home.
 */
#include "Archivable.h"

BArchivable::~BArchivable() = default;
