; Cave Runner's title: the title screen that pixcrunch converted from
; gfx/title.png, with the player, a masked sprite, drawn over it.
;
; scripts/example.sh builds it: examples/convert.sh converts assets.txt into
; assets.bin and assets.inc and assembles this file with them into cave.tap,
; a tape file with a BASIC loader:
;
;     pasmo --tapbas -I OUTDIR cave.asm OUTDIR/cave.tap
;
; Load cave.tap into any Spectrum emulator (LOAD "").

; Where the player stands: a byte column (0-30) and a pixel row (0-176).
player_column   equ 15
player_row      equ 60

; The screen address of the player's top-left byte: each third of the screen
; holds 64 pixel rows; within a third, the pixel row inside the character row
; counts 256 bytes and the character row 32.
player_screen   equ 4000h + (player_row / 64) * 800h + (player_row AND 7) * 100h + ((player_row / 8) AND 7) * 20h + player_column

; The assets, loaded where examples/assets.txt says (org 32768): every label
; of assets.inc is the address of its data in this file.
        org 32768
        include "assets.inc"
        incbin "assets.bin"

; The program follows the assets.
start:
        xor a
        out (254),a             ; a black border
        ld hl,title_address     ; the title's ZX0 stream (compresszx0):
        ld de,4000h             ; its bitmap and attributes unpacked
        call unpack_zx0         ; onto the screen
        ld hl,player_address    ; the player's mask and graphic bytes
        ld de,player_screen
        ld b,player_height
        ld c,player_charwidth
        call draw_sprite
finished:
        halt                    ; and stay there
        jr finished

        include "z80/unpack_zx0.asm"
        include "z80/draw_sprite.asm"

        end start
