# Finds libgcrypt and libgpg-error, which it needs, as the imported target Libgcrypt::Libgcrypt.
# Linux builds link the shared libraries, Windows builds the static archives.

find_path(Libgcrypt_INCLUDE_DIR gcrypt.h)
if(WIN32)
  # The static archives, so that the .exe needs no DLL beside it.
  find_library(Libgcrypt_LIBRARY NAMES libgcrypt.a)
  find_library(Libgcrypt_GPG_ERROR_LIBRARY NAMES libgpg-error.a)
else()
  find_library(Libgcrypt_LIBRARY NAMES gcrypt)
  find_library(Libgcrypt_GPG_ERROR_LIBRARY NAMES gpg-error)
endif()

if(Libgcrypt_INCLUDE_DIR AND EXISTS "${Libgcrypt_INCLUDE_DIR}/gcrypt.h")
  file(STRINGS "${Libgcrypt_INCLUDE_DIR}/gcrypt.h" version_line
       REGEX "^#define GCRYPT_VERSION \"[0-9.]+")
  string(REGEX REPLACE "^#define GCRYPT_VERSION \"([0-9.]+).*" "\\1" Libgcrypt_VERSION
                       "${version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Libgcrypt
  REQUIRED_VARS Libgcrypt_LIBRARY Libgcrypt_GPG_ERROR_LIBRARY Libgcrypt_INCLUDE_DIR
  VERSION_VAR Libgcrypt_VERSION)

if(Libgcrypt_FOUND AND NOT TARGET Libgcrypt::Libgcrypt)
  add_library(Libgcrypt::GpgError UNKNOWN IMPORTED)
  set_target_properties(Libgcrypt::GpgError PROPERTIES
    IMPORTED_LOCATION "${Libgcrypt_GPG_ERROR_LIBRARY}")
  if(WIN32)
    # The static libgpg-error uses Winsock.
    set_property(TARGET Libgcrypt::GpgError PROPERTY INTERFACE_LINK_LIBRARIES ws2_32)
  endif()
  add_library(Libgcrypt::Libgcrypt UNKNOWN IMPORTED)
  set_target_properties(Libgcrypt::Libgcrypt PROPERTIES
    IMPORTED_LOCATION "${Libgcrypt_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Libgcrypt_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES Libgcrypt::GpgError)
endif()
mark_as_advanced(Libgcrypt_INCLUDE_DIR Libgcrypt_LIBRARY Libgcrypt_GPG_ERROR_LIBRARY)
