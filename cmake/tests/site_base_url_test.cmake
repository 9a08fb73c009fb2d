# The build's check of the service address, case by case: an https address ending with "/" passes,
# every other scheme, and anything not ending with "/", is refused.
#   cmake -DCHECK=<path of SiteBaseUrl.cmake> -P site_base_url_test.cmake
cmake_minimum_required(VERSION 3.20)
set(accepted
  "https://www.qinghe.example/"
  "https://svc.example:8443/api/v2/"
  "https://localhost:4433/~5000/")
set(refused
  "http://www.qinghe.example/"
  "HTTP://www.qinghe.example/"
  "ftp://www.qinghe.example/"
  "www.qinghe.example/"
  "//www.qinghe.example/"
  "https://www.qinghe.example"
  "https:///"
  "https://www.qinghe.example/a?b=1/"
  "")
set(failures 0)
foreach(expected accepted refused)
  foreach(url IN LISTS ${expected})
    execute_process(COMMAND ${CMAKE_COMMAND} "-DQH_SITE_BASE_URL=${url}" -P ${CHECK}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE message)
    if((expected STREQUAL "accepted" AND NOT result EQUAL 0) OR (expected STREQUAL "refused" AND result EQUAL 0))
      message(SEND_ERROR "\"${url}\" should be ${expected}: ${message}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} address(es) judged wrongly")
endif()
