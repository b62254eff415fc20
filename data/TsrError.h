#pragma once
// Status codes shared by the whole program: 0 is success. The set is not contiguous and no value
// ever changes meaning.

enum TsrError : int {
    TSR_ERR_MALLOC = -1,
    TSR_ERR_NONE = 0,
    TSR_ERR_FAILED = 1,
    TSR_ERR_INVALID_ARG = 2,
    TSR_ERR_NOT_RUNNING = 5,
    TSR_ERR_GAUGE_TYPE = 6,
    TSR_ERR_QUEUE_FULL = 8,
    TSR_ERR_QUEUE_EMPTY = 9,
    TSR_ERR_QUEUE_CREATE = 10,
    TSR_ERR_INVALID_OBJECT = 13,
    TSR_ERR_SURVEY_VERSION = 15,
    TSR_ERR_SURVEY_SIZE = 16,
    TSR_ERR_NO_RECORDS = 17,
    TSR_ERR_TEMPLATE_VERSION = 18,
    TSR_ERR_TEMPLATE_SIZE = 19,
    TSR_ERR_RECORD_TIMEOUT = 21,
    TSR_ERR_BSCAN_TIMEOUT = 22,
    TSR_ERR_FREAD = 23,
    TSR_ERR_FWRITE = 24,
    TSR_ERR_FOPEN = 25,
    TSR_ERR_FSEEK = 26,
    TSR_ERR_COPYFILE = 27,
    TSR_ERR_NOT_SUPPORTED = 28,
    TSR_ERR_DOTNET = 29,
    TSR_ERR_COM_OPEN = 31,
    TSR_ERR_COM_CALLBACK = 32,
};

// Short English name of a status code, for log lines ("TSR_ERR_FOPEN"); "unknown" otherwise.
const char *TSR_ErrorName(int status);
