// HarfBuzz, reached through Pango while two windows draw text at once, is
// built without ThreadSanitizer: its atomics and the locks of the cairo font
// cache around it are invisible, so its reports are false. The CI's
// suppression file lists the other uninstrumented libraries; this adds the
// one that text drawn in several windows brings in.
extern "C" const char* __tsan_default_suppressions()
{
	return "race:libharfbuzz\n";
}
