; draw_sprite: draws a masked sprite (a maskedsprite block converted with
; compressnone) onto the screen, at any pixel row and byte column.
;
; In:  HL = the sprite (the block's TAG_address)
;      DE = the screen address of its top-left byte
;      B  = its height in pixel rows (TAG_height)
;      C  = its width in bytes (TAG_charwidth)
; Out: HL = the byte after the sprite
;      DE = the screen address of the row below it, B = 0
;      A and the flags changed
;
; Each row of the sprite holds, for every 8 pixels, a mask byte (1 where the
; screen shows through) and a graphic byte. The sprite must not run past the
; right edge or the bottom of the screen.

draw_sprite:
        push bc
        push de
        ld b,c                  ; the bytes of one row
sprite_byte:
        ld a,(de)
        and (hl)                ; keep the screen where the mask is 1
        inc hl
        or (hl)                 ; then draw the graphic
        inc hl
        ld (de),a
        inc e
        djnz sprite_byte
        pop de
        pop bc
        inc d                   ; the next pixel row of the character row,
        ld a,d
        and 7
        jr nz,sprite_next
        ld a,e                  ; else the next character row,
        add a,32
        ld e,a
        jr c,sprite_next        ; which may open the next third
        ld a,d
        sub 8
        ld d,a
sprite_next:
        djnz draw_sprite
        ret
