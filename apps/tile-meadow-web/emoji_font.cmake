# Puts the system's colour emoji font where the page loads it, unless a font is there already (the
# packaging step writes a subset of it with only the emoji the game shows).
if(NOT EXISTS ${OUT})
  file(COPY_FILE /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf ${OUT})
endif()
