#pragma once

// Engine-wide result code of fallible operations: 0 is success, anything else is passed up unchanged.
enum CVResultEnum : int
{
    CV_OK = 0,
    CV_FAIL = 1,
};
