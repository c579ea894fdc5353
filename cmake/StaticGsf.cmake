# ppt7_gsf_static: libgsf, GObject and GLib linked into a program from their
# static archives, with the libraries they need from the system (libxml2,
# PCRE2, libffi, zlib, bzip2) linked as shared libraries as usual.
#
# Why: loaded as shared libraries, libgsf and GLib bring GIO, libmount,
# libselinux, libblkid, libxml2 and ICU along, all bound at start, and a
# process spends some 3 million instructions in the dynamic loader before it
# reads a byte; the command reads a small presentation in less than that.
# The toolkit library (libppt7host) keeps using the shared libgsf, for the
# programs that link it.
#
# Off, or without the archives (Debian's libgsf-1-dev and libglib2.0-dev
# ship them), the command links libgsf as a shared library.
option(PPT7_STATIC_GSF "Link libgsf, GObject and GLib into the ppt7 command from their static archives" ON)

if(PPT7_STATIC_GSF AND NOT TARGET ppt7_gsf_static)
  find_library(PPT7_GSF_ARCHIVE NAMES libgsf-1.a)
  find_library(PPT7_GOBJECT_ARCHIVE NAMES libgobject-2.0.a)
  find_library(PPT7_GLIB_ARCHIVE NAMES libglib-2.0.a)
  if(PPT7_GSF_ARCHIVE AND PPT7_GOBJECT_ARCHIVE AND PPT7_GLIB_ARCHIVE)
    find_package(Threads REQUIRED)
    add_library(ppt7_gsf_static INTERFACE)
    target_include_directories(ppt7_gsf_static INTERFACE ${GSF_INCLUDE_DIRS})
    target_link_libraries(ppt7_gsf_static INTERFACE
      ${PPT7_GSF_ARCHIVE} ${PPT7_GOBJECT_ARCHIVE} ${PPT7_GLIB_ARCHIVE}
      xml2 pcre2-8 ffi z bz2 m Threads::Threads)
    message(STATUS "ppt7: libgsf, GObject and GLib linked statically into the command")
  else()
    message(STATUS "ppt7: static libgsf/GLib archives not found; the command links them as shared libraries")
  endif()
endif()
