# Writes the page's service worker: the template with each file's SHA-256 and a build id made
# from them, so that the worker changes whenever any file of the page does.
#   cmake -DFOLDER=... -DFILES=a;b;... -DTEMPLATE=... -P make_service_worker.cmake
set(RINGHUNT_PAGE_HASHES "")
set(all "")
foreach(file IN LISTS FILES)
  file(SHA256 "${FOLDER}/${file}" hash)
  if(RINGHUNT_PAGE_HASHES)
    string(APPEND RINGHUNT_PAGE_HASHES ",")
  endif()
  string(APPEND RINGHUNT_PAGE_HASHES "\n  '${file}': '${hash}'")
  string(APPEND all "${file} ${hash}\n")
endforeach()
string(APPEND RINGHUNT_PAGE_HASHES "\n")
string(SHA256 build "${all}")
string(SUBSTRING "${build}" 0 16 RINGHUNT_BUILD_ID)
configure_file("${TEMPLATE}" "${FOLDER}/service_worker.js" @ONLY)
