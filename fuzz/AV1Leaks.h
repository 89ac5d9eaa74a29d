// For the fuzz targets whose inputs reach the AV1 decoders.
#pragma once

// Debian 12's dav1d 1.0, which decodes the AV1 images, leaves a 40-byte
// block unfreed on some damaged inputs, and libheif 1.15's AV1 decoder
// plugin the image it made (heif_image_create, which the kit never calls)
// when the decode then fails: their leaks, not the kit's.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libdav1d.so\nleak:heif_image_create\n";
}
