# What the package, the desktop entry and the AppStream metadata say of the project, set
# here once and taken from here by every file that names it.
set(RIVEX_SUMMARY "full-screen reader for the Zyran disk magazine")
set(RIVEX_MAINTAINER_NAME "Rivex maintainers")
set(RIVEX_MAINTAINER_EMAIL "maintainers@users.noreply.c-seed-197e26f8.example")
set(RIVEX_MAINTAINER "${RIVEX_MAINTAINER_NAME} <${RIVEX_MAINTAINER_EMAIL}>")
# The licence of the project's own work: the programs, the sample magazine, the art. The
# names are Debian's (copyright file) and SPDX's (AppStream).
set(RIVEX_LICENSE_DEBIAN Expat)
set(RIVEX_LICENSE_SPDX MIT)
set(RIVEX_COPYRIGHT "2026 ${RIVEX_MAINTAINER_NAME}")
# The window host's identity for desktops and software centres.
set(RIVEX_APP_ID org.rivex.vga)
# The day of the release that the version names, as the changelog gives it.
set(RIVEX_RELEASE_DATE "2026-12-26")
set(RIVEX_RELEASE_DATE_RFC2822 "Sat, 26 Dec 2026 00:00:00 +0000")
