// The 1207-byte options record, which is also the preference file format.
#pragma once
#include <cstdint>
// (declarations of the options record, optionsHaveChanged, InitOptions,
//  InitDefaultOptions, NewOptions, OpenOptions, SaveOptions, SaveAsOptions,
//  MarkOptionsHaveChanged, QuerySaveOptions, LoadOptionsFile)
