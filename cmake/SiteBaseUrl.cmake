# The base address of the maker's service must be an https address ending with "/": the start-up
# reply names the update package the converter downloads and runs, so it may come only from a
# service whose certificate the system checked, never over plain HTTP that anyone on the way can
# answer. Included by the build; run alone (cmake -DQH_SITE_BASE_URL=... -P SiteBaseUrl.cmake) it
# checks one address, as the build's test does.
function(qh_check_site_base_url url)
  if(NOT url MATCHES "^https://[A-Za-z0-9.:-]+/([A-Za-z0-9._~/-]*/)?$")
    message(FATAL_ERROR "QH_SITE_BASE_URL must be an https address ending with / (it is \"${url}\")")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qh_check_site_base_url("${QH_SITE_BASE_URL}")
endif()
