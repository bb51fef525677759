; Cave Runner's title: the title screen that pixcrunch converted from
; gfx/title.png, with the player walking across it: the frames of its walk, a
; pre-shifted masked sprite, drawn one after another at any pixel.
;
; scripts/example.sh builds it: examples/convert.sh converts assets.txt into
; assets.bin and assets.inc and assembles this file with them into cave.tap,
; a tape file with a BASIC loader:
;
;     pasmo --tapbas -I OUTDIR cave.asm OUTDIR/cave.tap
;
; Load cave.tap into any Spectrum emulator (LOAD "").

; Where the player walks: its frames, first to last, from pixel column
; runner_x to the right, runner_step pixels apart (so that each is drawn from
; another of its shifted copies), with their top at pixel row runner_y, which
; lies across the line between two thirds of the screen.
runner_x        equ 64
runner_step     equ 37
runner_y        equ 122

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
        ld hl,runner_address    ; the first frame: its shifted copies
        ld e,runner_x
        ld b,runner_frames
runner_frame:
        push bc
        push hl
        push de
        ld d,runner_y
        ld b,runner_height
        ld c,runner_charwidth
        call draw_shifted       ; the copy for x AND 7, at (x, y)
        pop de
        ld a,e
        add a,runner_step       ; the next frame further right,
        ld e,a
        pop hl
        ld bc,runner_frame_size ; and its copies
        add hl,bc
        pop bc
        djnz runner_frame
finished:
        halt                    ; and stay there
        jr finished

        include "z80/unpack_zx0.asm"
        include "z80/draw_shifted.asm"

        end start
