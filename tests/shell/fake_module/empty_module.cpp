// A module that loads but exports none of the names a launcher resolves.
extern "C" __attribute__((visibility("default"))) int module_version(void) { return 1; }
