# Read by cpack as it runs: every member of the package, and the package's
# own archives, take the time of the sources (cmake/SourceDateEpoch.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake)
source_date_epoch(time ${CPACK_SPLITMERGE_SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${time})
