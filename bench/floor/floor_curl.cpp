// The floor of a headless start: a C++ program that links only libcurl, sets it up, says so on
// standard output and exits.
#include <curl/curl.h>

#include <cstdio>

int main() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  std::printf("first frame\n");
  std::fflush(stdout);
  curl_global_cleanup();
  return 0;
}
