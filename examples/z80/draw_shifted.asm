; draw_shifted: draws one frame of a pre-shifted masked sprite (a
; maskedsprite block converted with compressnone under "layout shifts 8", every
; other layout option at its default) onto the screen at any pixel position.
;
; In:  HL = the frame (TAG_address, plus the frame's number times
;           TAG_frame_size for a sheet)
;      B  = its height in pixel rows (TAG_height, 1 or more)
;      C  = its width in bytes (TAG_charwidth, 1 or more)
;      D  = y, the pixel row of its top (0 to 192 - height)
;      E  = x, the pixel column of its left edge (0 to 256 - 8 * width)
; Out: HL = the byte after the copy drawn
;      DE = the screen address of the first byte of the last row drawn
;      A, BC, the flags and AF' changed
;
; A frame is 8 copies of the sprite, each 8 pixels wider than the sprite,
; copy c holding the sprite moved c pixels right; a copy is its rows from the
; top, each holding for every 8 pixels a mask byte (1 where the screen shows
; through) and a graphic byte. The copy for x AND 7 goes onto the screen from
; byte column x / 8 on, each screen byte it covers becoming (screen AND mask)
; OR graphic. Copy 0, used where x is a multiple of 8, is drawn without the
; last 8 pixels of its rows, which are all see-through: a screen byte a row
; less to draw, and at x = 256 - 8 * width that byte would lie past the right
; edge of the screen (and wrap into the next character row). No screen byte
; outside the rectangle that the sprite covers is read or written.
;
; 102 bytes. A 16x16 sprite takes at most 3225 T-states where x is a multiple
; of 8 and at most 4326 elsewhere, 4095 on average over every x (as
; tests/z80/routines_test.cpp measures them on its rows).

draw_shifted:
        ld a,b
        ex af,af'               ; A' = the rows left to draw
        ld a,e
        and 7                   ; x AND 7: the copy to draw
        jr z,shifted_copy0
        push de                 ; y and x
        push hl                 ; the frame
        ld h,0
        ld l,b
        add hl,hl
        ld d,h
        ld e,l                  ; DE = 2 * height: the bytes of one column of groups
        ld b,c                  ; a copy is width + 1 such columns
shifted_size:
        add hl,de
        djnz shifted_size
        ex de,hl                ; DE = the bytes of one copy
        pop hl
        ld b,a
shifted_find:
        add hl,de               ; HL = the copy for x AND 7
        djnz shifted_find
        pop de
        inc c                   ; each row: width + 1 bytes
        ex af,af'
        or a                    ; carry clear: no byte to pass over
        jr shifted_place
shifted_copy0:
        ex af,af'
        scf                     ; carry set: pass over each row's last byte
shifted_place:
        ex af,af'
        ld a,d                  ; the screen address of (x, y): the third of the
        and 0C0h                ; screen counts 800h, the pixel row within the
        rrca                    ; character row 100h, the character row within
        rrca                    ; the third 20h and the byte column 1
        rrca
        or 40h
        ld b,a
        ld a,d
        and 7
        or b
        ld b,a                  ; B = 40h + third * 8 + pixel row
        ld a,d
        rlca
        rlca
        and 0E0h
        ld d,a                  ; D = character row * 20h
        ld a,e
        rrca
        rrca
        rrca
        and 1Fh                 ; x / 8
        or d
        ld e,a
        ld d,b
shifted_row:
        ld b,c                  ; the bytes of one row
shifted_byte:
        ld a,(de)
        and (hl)                ; keep the screen where the mask is 1
        inc hl
        or (hl)                 ; then draw the graphic
        inc hl
        ld (de),a
        inc e
        djnz shifted_byte
        ld a,e
        sub c
        ld e,a                  ; back to the row's first byte
        ex af,af'
        jr nc,shifted_counted
        inc hl                  ; copy 0's last byte, not drawn
        inc hl
shifted_counted:
        dec a                   ; (the carry stays for the next row)
        ret z
        ex af,af'
        inc d                   ; the next pixel row of the character row,
        ld a,d
        and 7
        jr nz,shifted_row
        ld a,e                  ; else the next character row,
        add a,32
        ld e,a
        jr c,shifted_row        ; which may open the next third
        ld a,d
        sub 8
        ld d,a
        jr shifted_row
