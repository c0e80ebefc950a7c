# The demo game's content: every source of data/demo/ is turned into the engine's formats by
# the content tools, one build rule per output, in a staging folder whose outputs are packed into
# the "CORE" archive next to the program. A changed source remakes only its own outputs (and the
# archive); nothing generated lives in the source tree.
set(demo_dir ${PROJECT_SOURCE_DIR}/data/demo)
set(demo_stage ${PROJECT_BINARY_DIR}/demo_stage)
set(demo_images ${PROJECT_BINARY_DIR}/demo_images)
set(demo_archive ${PROJECT_BINARY_DIR}/main/core.vrn)
set(demo_font_file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
file(MAKE_DIRECTORY ${demo_stage} ${demo_images} ${PROJECT_BINARY_DIR}/main)
set(demo_outputs)

# Room descriptions: "<name>.bsp", "<name>.scn" and the light maps "<name>.mul". The light
# maps read the textures' pictures (drawn below), so a keyed fence lets the light through its
# gaps and glass tints it.
file(GLOB demo_scenes CONFIGURE_DEPENDS ${demo_dir}/*.scene)
file(GLOB demo_scene_textures CONFIGURE_DEPENDS ${demo_dir}/textures/*.tex)
set(demo_scene_pictures)
foreach(source IN LISTS demo_scene_textures)
    get_filename_component(stem ${source} NAME_WE)
    list(APPEND demo_scene_pictures ${demo_images}/${stem}.png)
endforeach()
foreach(source IN LISTS demo_scenes)
    get_filename_component(stem ${source} NAME_WE)
    set(outputs ${demo_stage}/${stem}.bsp ${demo_stage}/${stem}.scn ${demo_stage}/${stem}.mul)
    add_custom_command(OUTPUT ${outputs}
                       COMMAND mkscn --textures ${demo_images} ${source} ${demo_stage} ${stem}
                       DEPENDS mkscn ${source} ${demo_scene_pictures}
                       COMMENT "Compiling scene ${stem}")
    list(APPEND demo_outputs ${outputs})
endforeach()

# Models and model actions.
file(GLOB demo_models CONFIGURE_DEPENDS ${demo_dir}/*.model)
foreach(source IN LISTS demo_models)
    get_filename_component(stem ${source} NAME_WE)
    add_custom_command(OUTPUT ${demo_stage}/${stem}.mod COMMAND mkmod ${source} ${demo_stage}/${stem}.mod
                       DEPENDS mkmod ${source} COMMENT "Writing model ${stem}")
    list(APPEND demo_outputs ${demo_stage}/${stem}.mod)
endforeach()
# Wren's figure once more under the name the laser room's beams test for her ("Wre"), and its
# heading model, from the ego's own sources.
foreach(pair IN ITEMS "ego;Wre" "dor_ego;dor_Wre")
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${demo_stage}/${to}.mod COMMAND mkmod ${demo_dir}/${from}.model ${demo_stage}/${to}.mod
                       DEPENDS mkmod ${demo_dir}/${from}.model COMMENT "Writing model ${to}")
    list(APPEND demo_outputs ${demo_stage}/${to}.mod)
endforeach()
file(GLOB demo_actions CONFIGURE_DEPENDS ${demo_dir}/*.action)
foreach(source IN LISTS demo_actions)
    get_filename_component(stem ${source} NAME_WE)
    add_custom_command(OUTPUT ${demo_stage}/${stem}.act COMMAND mkact ${source} ${demo_stage}/${stem}.act
                       DEPENDS mkact ${source} COMMENT "Writing model action ${stem}")
    list(APPEND demo_outputs ${demo_stage}/${stem}.act)
endforeach()

# Walker boundary maps: 8-bit BMPs drawn from text pictures, one cell a character.
file(GLOB demo_walkmaps CONFIGURE_DEPENDS ${demo_dir}/*.walkmap)
foreach(source IN LISTS demo_walkmaps)
    get_filename_component(stem ${source} NAME_WE)
    add_custom_command(OUTPUT ${demo_stage}/${stem}.bmp COMMAND mkbnd ${source} ${demo_stage}/${stem}.bmp
                       DEPENDS mkbnd ${source} COMMENT "Drawing boundary map ${stem}")
    list(APPEND demo_outputs ${demo_stage}/${stem}.bmp)
endforeach()

# Textures: drawn as PNG from their descriptions; sky faces are read as BMP, the others as
# multi-image files holding the PNG.
file(GLOB demo_textures CONFIGURE_DEPENDS ${demo_dir}/textures/*.tex)
foreach(source IN LISTS demo_textures)
    get_filename_component(stem ${source} NAME_WE)
    set(png ${demo_images}/${stem}.png)
    add_custom_command(OUTPUT ${png} COMMAND mktex ${source} ${png}
                       DEPENDS mktex ${source} COMMENT "Drawing texture ${stem}")
    if(stem MATCHES "^sky_")
        set(out ${demo_stage}/${stem}.bmp)
        add_custom_command(OUTPUT ${out} COMMAND mktex ${png} ${out} DEPENDS mktex ${png})
    else()
        set(out ${demo_stage}/${stem}.mul)
        add_custom_command(OUTPUT ${out} COMMAND mkmul --type 1 ${out} ${png} DEPENDS mkmul ${png})
    endif()
    list(APPEND demo_outputs ${out})
endforeach()

# Sprites: drawn as PNG from their descriptions (their words in the demo's font) and read as BMP.
file(GLOB demo_sprites CONFIGURE_DEPENDS ${demo_dir}/sprites/*.tex)
foreach(source IN LISTS demo_sprites)
    get_filename_component(stem ${source} NAME_WE)
    set(png ${demo_images}/${stem}.png)
    set(out ${demo_stage}/${stem}.bmp)
    add_custom_command(OUTPUT ${png} COMMAND mktex --font ${demo_font_file} ${source} ${png}
                       DEPENDS mktex ${source} ${demo_font_file} COMMENT "Drawing sprite ${stem}")
    add_custom_command(OUTPUT ${out} COMMAND mktex ${png} ${out} DEPENDS mktex ${png})
    list(APPEND demo_outputs ${out})
endforeach()

# Alpha channels: 8-bit BMPs whose pixels are the green channel of their descriptions.
file(GLOB demo_alphas CONFIGURE_DEPENDS ${demo_dir}/alphas/*.tex)
foreach(source IN LISTS demo_alphas)
    get_filename_component(stem ${source} NAME_WE)
    set(out ${demo_stage}/${stem}.bmp)
    add_custom_command(OUTPUT ${out} COMMAND mktex --alpha ${source} ${out}
                       DEPENDS mktex ${source} COMMENT "Drawing alpha channel ${stem}")
    list(APPEND demo_outputs ${out})
endforeach()

# Sounds: tones from their descriptions.
file(GLOB demo_tones CONFIGURE_DEPENDS ${demo_dir}/sounds/*.tone)
foreach(source IN LISTS demo_tones)
    get_filename_component(stem ${source} NAME_WE)
    add_custom_command(OUTPUT ${demo_stage}/${stem}.wav
                       COMMAND wavtone ${source} ${demo_stage}/${stem}.wav
                       DEPENDS wavtone ${source} COMMENT "Making sound ${stem}")
    list(APPEND demo_outputs ${demo_stage}/${stem}.wav)
endforeach()

# Dialogue lines: each "lines/<plate>.line" is spoken by espeak-ng (kept as PCM, or as MPEG
# audio made by lame) into "E<plate>.wav", with its ".yak" animation (speaker, caption, the mouth
# keys heard in the voice). Without espeak-ng the lines are silent but keep their captions.
find_program(demo_espeak espeak-ng)
find_program(demo_lame lame)
set(demo_voice_tools)
if(demo_espeak)
    list(APPEND demo_voice_tools --espeak ${demo_espeak})
endif()
if(demo_lame)
    list(APPEND demo_voice_tools --lame ${demo_lame})
endif()
file(GLOB demo_lines CONFIGURE_DEPENDS ${demo_dir}/lines/*.line)
foreach(source IN LISTS demo_lines)
    get_filename_component(plate ${source} NAME_WE)
    set(outputs ${demo_stage}/E${plate}.wav ${demo_stage}/E${plate}.yak)
    add_custom_command(OUTPUT ${outputs} COMMAND mkline ${source} ${demo_stage} ${demo_voice_tools}
                       DEPENDS mkline ${source} COMMENT "Speaking line ${plate}")
    list(APPEND demo_outputs ${outputs})
endforeach()

# Fonts rendered from the system's DejaVu Sans.
function(demo_font name size)
    add_custom_command(OUTPUT ${demo_stage}/${name}.fon ${demo_stage}/${name}.bmp
                       COMMAND mkfont ${ARGN} ${demo_font_file} ${size} ${name} ${demo_stage}
                       DEPENDS mkfont ${demo_font_file} COMMENT "Rendering font ${name}")
endfunction()
demo_font(f_arial_t12 12)
demo_font(f_arial_t16 16 --rows 2)
list(APPEND demo_outputs ${demo_stage}/f_arial_t12.fon ${demo_stage}/f_arial_t12.bmp
     ${demo_stage}/f_arial_t16.fon ${demo_stage}/f_arial_t16.bmp)
# The status line at the top of the screen and the rows of the options' selection boxes.
demo_font(f_status_fade 12)
demo_font(f_arial_t8 8)
list(APPEND demo_outputs ${demo_stage}/f_status_fade.fon ${demo_stage}/f_status_fade.bmp
     ${demo_stage}/f_arial_t8.fon ${demo_stage}/f_arial_t8.bmp)
# The caption colours the demo's speakers use (fontcolor.txt), and the fallback colour; each
# glyph ringed in black, so that a pale caption reads over a pale wall as over a dark one.
foreach(colour lime/96/255/64 tangerine/255/144/32 ivory/255/255/224 cherryred/208/16/48
               lavender/216/168/240
               cornflower/100/149/237)
    string(REPLACE "/" ";" parts ${colour})
    list(GET parts 0 name)
    list(SUBLIST parts 1 3 rgb)
    string(REPLACE ";" "/" rgb "${rgb}")
    demo_font(f_${name} 16 --ascii --outline --color ${rgb})
    list(APPEND demo_outputs ${demo_stage}/f_${name}.fon ${demo_stage}/f_${name}.bmp)
endforeach()

# The tool tips' words: dark ink whose soft edges fade into the tips' pale ground (default.tip),
# a pixel between letters.
demo_font(f_tooltip 12 --ascii --char-extra 1 --color 32/32/48 --background 255/250/215)
list(APPEND demo_outputs ${demo_stage}/f_tooltip.fon ${demo_stage}/f_tooltip.bmp)

# The developer console's two lines: pale output above a bright command line.
demo_font(f_mconsole_display 13 --ascii --color 190/220/190)
demo_font(f_mconsole_command 14 --ascii --line-extra 2 --color 255/255/200)
list(APPEND demo_outputs ${demo_stage}/f_mconsole_display.fon ${demo_stage}/f_mconsole_display.bmp
     ${demo_stage}/f_mconsole_command.fon ${demo_stage}/f_mconsole_command.bmp)

# The widgets' own fonts, by the names the list boxes and menus ask for: list titles and text
# lines (plain, bold in green, disabled in grey), and menu items (plain, selected, and selected
# while their sub-menu is open).
foreach(font ruv_text_18/18/240/232/208 ruv_text_14/14/232/224/200 ruv_text_14_grn/14/120/220/120
             ruv_text_14_ul/14/150/150/150 f_menu/14/240/232/208 f_menusel/14/255/255/255
             f_menusellock/14/255/240/160)
    string(REPLACE "/" ";" parts ${font})
    list(GET parts 0 name)
    list(GET parts 1 size)
    list(SUBLIST parts 2 3 rgb)
    string(REPLACE ";" "/" rgb "${rgb}")
    demo_font(${name} ${size} --ascii --color ${rgb})
    list(APPEND demo_outputs ${demo_stage}/${name}.fon ${demo_stage}/${name}.bmp)
endforeach()

# The intro movie: two seconds of a cellular automaton drawn by ffmpeg's own generator, played
# with PlayFullScreenMovie("intro.avi") at the screen's size (an AVI is not stretched: the film
# is made as large as the screen it fills); the desk's small screen plays the same cells at a
# quarter of that size ("deskfilm.avi"). A machine without ffmpeg builds the demo without them.
find_program(demo_ffmpeg ffmpeg)
if(demo_ffmpeg)
    foreach(film intro/640/480 deskfilm/320/240)
        string(REPLACE "/" ";" parts ${film})
        list(GET parts 0 name)
        list(GET parts 1 width)
        list(GET parts 2 height)
        add_custom_command(OUTPUT ${demo_stage}/${name}.avi
                           COMMAND ${demo_ffmpeg} -v error -y -f lavfi
                                   -i life=s=80x60:rate=12:ratio=0.25:seed=38:mold=10:life_color=0x9EC0E0:death_color=0x403020
                                   -vf scale=${width}:${height}:flags=neighbor -frames:v 24 -c:v mjpeg -q:v 8 -f avi ${demo_stage}/${name}.avi
                           COMMENT "Making the movie ${name}")
        list(APPEND demo_outputs ${demo_stage}/${name}.avi)
    endforeach()
endif()

# The time-block screen's movies: one frame drawn by mktex per movie ("<block>End" and
# "<block>Begin"), faded by ffmpeg into a second and a half of motion JPEG.
if(demo_ffmpeg)
    file(GLOB demo_movies CONFIGURE_DEPENDS ${demo_dir}/movies/*.tex)
    foreach(source IN LISTS demo_movies)
        get_filename_component(stem ${source} NAME_WE)
        set(png ${demo_images}/movie_${stem}.png)
        set(out ${demo_stage}/${stem}.avi)
        if(stem MATCHES "End$")
            set(fade fade=t=out:st=0.5:d=1)
        else()
            set(fade fade=t=in:st=0:d=1)
        endif()
        add_custom_command(OUTPUT ${png} COMMAND mktex --font ${demo_font_file} ${source} ${png}
                           DEPENDS mktex ${source} ${demo_font_file}
                           COMMENT "Drawing movie frame ${stem}")
        add_custom_command(OUTPUT ${out}
                           COMMAND ${demo_ffmpeg} -v error -y -loop 1 -framerate 12 -i ${png}
                                   -vf ${fade} -frames:v 18 -c:v mjpeg -q:v 8 -f avi ${out}
                           DEPENDS ${png} COMMENT "Making movie ${stem}")
        list(APPEND demo_outputs ${out})
    endforeach()
endif()

# Everything else (configuration, animations, texts) is packed as it is.
file(GLOB demo_plain CONFIGURE_DEPENDS ${demo_dir}/*)
list(FILTER demo_plain EXCLUDE REGEX "\\.(scene|model|action|walkmap)$")
foreach(source IN LISTS demo_plain)
    if(IS_DIRECTORY ${source})
        continue()
    endif()
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${demo_stage}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${demo_stage}/${name}
                       DEPENDS ${source})
    list(APPEND demo_outputs ${demo_stage}/${name})
endforeach()

# The archive holds what the rules make, named in a list, not what the staging folder holds:
# the output of a source since deleted or renamed stays in the folder, and packed it would let
# the game find a file no source makes until a clean build. The list is written only when it
# changes, so an unchanged set of sources does not pack again.
set(demo_list ${PROJECT_BINARY_DIR}/demo_stage.list)
list(JOIN demo_outputs "\n" demo_list_text)
file(GENERATE OUTPUT ${demo_list} CONTENT "${demo_list_text}\n")
add_custom_command(OUTPUT ${demo_archive}
                   COMMAND vrnpack --id CORE --name Core --files ${demo_list} ${demo_archive}
                   DEPENDS vrnpack ${demo_list} ${demo_outputs}
                   COMMENT "Packing the demo's CORE archive")
add_custom_target(demo_core_archive ALL DEPENDS ${demo_archive})
