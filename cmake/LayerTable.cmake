# The layers of src/: each folder may include the headers of the folders its
# TK_MAY_INCLUDE_<folder> lists (its own among them), and nothing else. CONTRIBUTING.md shows the
# same table. A folder that a header includes must also be listed for every folder that uses the
# header. Read by the build (cmake/Layers.cmake) and by the layering test (tests/CheckLayers.cmake).
set(TK_LAYER_FOLDERS common reader routes store/dbf store/reading store/export store/office manager processing)
set(TK_MAY_INCLUDE_common common)
set(TK_MAY_INCLUDE_reader common reader)
set(TK_MAY_INCLUDE_routes common reader store/dbf routes)
set(TK_MAY_INCLUDE_store/dbf common store/dbf)
set(TK_MAY_INCLUDE_store/reading common store/dbf store/reading)
set(TK_MAY_INCLUDE_store/export common store/export)
set(TK_MAY_INCLUDE_store/office common store/dbf store/office)
set(TK_MAY_INCLUDE_manager common reader routes store/reading store/export store/office manager)
set(TK_MAY_INCLUDE_processing common store/dbf store/office processing)
