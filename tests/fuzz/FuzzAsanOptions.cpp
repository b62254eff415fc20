// AddressSanitizer settings of the fuzz targets (ASAN_OPTIONS still overrides them). The
// quarantine of freed memory is kept at 32 MiB instead of 256: far more than one input frees,
// so a use after free within an input is still caught, while millions of inputs no longer cycle
// through a quarter gigabyte of cold memory, which made page faults the largest cost of a run.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=32";
}
