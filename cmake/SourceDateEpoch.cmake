# The time the packages give every file they hold, in seconds since 1970:
# SOURCE_DATE_EPOCH when it is set, else the time of the commit the sources
# are at, else (sources without git, as from an archive) the date of the
# newest entry of packaging/changelog. Read when the packages are made, not
# when the build is configured, so a new commit counts at once.
#
# Run as a script, it writes the time into OUTPUT, leaving the file alone
# when it holds that time already, so what depends on it is made again only
# when the time changes:
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P SourceDateEpoch.cmake

# Days from 1970-01-01 to a date of the Gregorian calendar.
function(_days_since_1970 out year month day)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# The trailer of the changelog's first entry: " -- name <mail>  Fri, 18 Dec 2026 21:40:00 +0000".
function(_changelog_time out changelog)
  file(STRINGS ${changelog} trailers REGEX "^ -- .*>  ")
  list(GET trailers 0 trailer)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES
     ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "No date in the first entry of ${changelog}: ${trailer}")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  _days_since_1970(days ${CMAKE_MATCH_3} ${month} ${day})
  math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  math(EXPR time
    "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6} - (${offset})")
  set(${out} ${time} PARENT_SCOPE)
endfunction()

function(source_date_epoch out source_dir)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  # Only the sources' own repository counts, not one they were unpacked in.
  execute_process(COMMAND git -C ${source_dir} rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH ${source_dir} source_real)
    file(REAL_PATH "${top}" top_real)
    if(top_real STREQUAL source_real)
      execute_process(COMMAND git -C ${source_dir} log -1 --format=%ct
        OUTPUT_VARIABLE time RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(status EQUAL 0 AND time MATCHES "^[0-9]+$")
        set(${out} ${time} PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()
  _changelog_time(time ${source_dir}/packaging/changelog)
  set(${out} ${time} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  source_date_epoch(time ${SOURCE_DIR})
  set(old "")
  if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
  endif()
  if(NOT old STREQUAL "${time}\n")
    file(WRITE ${OUTPUT} "${time}\n")
  endif()
endif()
