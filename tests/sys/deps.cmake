# Optional: ICU's UTF-8 macros (libicu-dev) are the oracle of the strict
# UTF-8 decoder.
if(PkgConfig_FOUND)
  pkg_check_modules(SYS_ICU IMPORTED_TARGET icu-uc)
endif()
if(SYS_ICU_FOUND)
  target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::SYS_ICU)
  target_compile_definitions(${TEST_TARGET} PRIVATE HAVE_ICU=1)
else()
  message(STATUS "icu-uc not found: the UTF-8 decoder is checked against its table only")
endif()
