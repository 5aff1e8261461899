# Writes FOLDER/SHA256SUMS for the files NAMES (comma-separated) in FOLDER, as
# `sha256sum` writes it ("<64 hex digits>  <name>" a line), so that
# `sha256sum --check` reads it too. Run as a build step:
#   cmake -DFOLDER=<folder> -DNAMES=<name>,<name> -P write-sha256sums.cmake
string(REPLACE "," ";" names "${NAMES}")
set(sums "")
foreach(name IN LISTS names)
  file(SHA256 ${FOLDER}/${name} digest)
  string(APPEND sums "${digest}  ${name}\n")
endforeach()
file(WRITE ${FOLDER}/SHA256SUMS "${sums}")
