# The built-in assets are files in assets/; the build turns them into constant data.
set(ASSET_SOURCES)
