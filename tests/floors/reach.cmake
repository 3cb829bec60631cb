# Whether a header is reachable with a library's include folders: compiles
# a probe that asks __has_include and compares with what the floors allow.
#   cmake -DCOMPILER=... -DINCLUDES=a;b -DHEADER=box/ftpclient.h -DREACHABLE=ON|OFF -DWORK=dir -P reach.cmake
set(probe "${WORK}/probe.cpp")
file(WRITE "${probe}" "#if __has_include(\"${HEADER}\")\nreachable\n#else\nunreachable\n#endif\n")
set(flags)
foreach(dir IN LISTS INCLUDES)
    list(APPEND flags "-I${dir}")
endforeach()
execute_process(COMMAND "${COMPILER}" -E -P ${flags} "${probe}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the probe did not run: ${err}")
endif()
string(STRIP "${out}" out)
if(REACHABLE AND NOT out STREQUAL "reachable")
    message(FATAL_ERROR "${HEADER} should be reachable but is not")
elseif(NOT REACHABLE AND NOT out STREQUAL "unreachable")
    message(FATAL_ERROR "${HEADER} is reachable from a floor that may not use it")
endif()
