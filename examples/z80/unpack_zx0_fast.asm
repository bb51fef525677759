; unpack_zx0_fast: unpacks a ZX0 stream (the payload of a block converted
; with compresszx0) to any address, like unpack_zx0 but faster and larger:
; 185 bytes, about 41 T-states per unpacked byte on the benchmark's title
; screens (from 29 on a play screen to 58 on a board of small tiles).
;
; In:  HL = the stream (the block's TAG_address)
;      DE = where the unpacked bytes go
; Out: HL = the byte after the stream's last byte
;      DE = the byte after the last one written
;      A, BC and the flags changed; 4 bytes of stack used
;
; The stream's format, the bit byte in A and the last offset on the stack
; are as in unpack_zx0.asm (read its head first). What makes this one faster:
; - each command's first length bit is read in line, so the most common
;   length, 1 (a single 1 bit), costs no call;
; - a 0-or-1 bit reloads A through its own short jump out and back
;   (zf_fill*), which costs 7 T-states when A is not empty rather than the
;   12 of a jump over the reload;
; - zf_more reads the rest of a gamma code with its first three steps
;   written out and shifting C alone (a number of up to 4 bits fits in C),
;   then loops with BC for the longer ones;
; - a new offset whose high part is 1 (offsets up to 128, the most common)
;   is made without the gamma loop;
; - a copy of 16 bytes or more (most of a screen's bytes) moves with LDIs
;   eight in a row, 17.25 T-states a byte rather than LDIR's 21: zf_long, the
;   only way to such a length, returns with the carry clear to say so. The
;   copy first moves the length's bits 0 and 1 worth of bytes, then enters
;   the loop in its middle when bit 2 is set, so that the loop's count is a
;   multiple of 8 and JP PE (BC not yet 0) ends it.

unpack_zx0_fast:
        ld bc,0FFFFh            ; the last offset starts at 1: -1
        push bc                 ; kept on the stack
        inc bc                  ; BC = 0, as every LDIR leaves it
        ld a,80h                ; no bits: the first one loads a bit byte
zf_literals:
        inc c                   ; BC = 1: the run's length, if a 1 follows
        add a,a                 ; the length's first 0 or 1
        jr z,zf_fill1           ; (A empty: a new bit byte)
zf_back1:
        call nc,zf_more         ; a 0: the rest of the length
        ldir                    ; copies the run from the stream
        add a,a                 ; the indicator: 0 a copy from the last
        jr c,zf_new             ; offset, 1 a new offset
        inc c                   ; BC = 1: the copy's length, if a 1 follows
        add a,a                 ; the length's first 0 or 1
        jr z,zf_fill2           ; (A empty: a new bit byte)
zf_back2:
        call nc,zf_more         ; a 0: the rest of the length
zf_copy:
        ex (sp),hl              ; HL = the offset, the stream on the stack
        push hl                 ; keeps the offset
        jr nc,zf_bulk           ; (carry clear: 16 bytes or more)
        add hl,de               ; where the copy starts
        ldir                    ; copies, overlapping what it writes
zf_copied:
        pop hl                  ; the offset
        ex (sp),hl              ; back on the stack, HL = the stream
        add a,a                 ; the indicator: 0 a literal run,
        jr nc,zf_literals       ; 1 a new offset
zf_new:
        pop bc                  ; the last offset is replaced
        add a,a                 ; the high part's first 0 or 1
        jr z,zf_fill3           ; (A empty: a new bit byte)
zf_back3:
        jr nc,zf_far            ; a 0: the high part is 2 or more
        ld b,0FFh               ; high part 1: -1 times 128 (with the carry
        ld c,(hl)               ; set, shifted in at the top) plus half the
        inc hl                  ; low byte is the offset, negated; bit 0 of
        rr c                    ; the low byte goes to the carry
zf_offset:
        push bc                 ; the new last offset
        ld bc,1                 ; the length less 1: its first bit is in
        call nc,zf_more         ; the carry
        inc bc                  ; the length
        jr zf_copy              ; copies it
zf_far:
        ld c,0FEh               ; not 1: shifting in the high part's inverted
        call zf_more            ; data bits makes C its complement
        inc c                   ; C = the high part, negated
        ret z                   ; 256 (FFh complemented): the end
        ld b,c                  ; 128 times the negated high part
        ld c,(hl)               ; plus half the low byte
        inc hl                  ; (the next byte of the stream)
        scf                     ; is the offset, negated, with a 1 shifted
        rr b                    ; in at the top (zf_more leaves the carry
        rr c                    ; clear after a long code)
        jr zf_offset
; A copy of BC bytes (16 or more) from the offset in HL, as zf_copy's LDIR.
zf_bulk:
        add hl,de               ; where the copy starts
        bit 0,c                 ; an odd count: one byte first
        jr z,zf_bulk2
        ldi
zf_bulk2:
        bit 1,c                 ; then two, leaving a multiple of 4
        jr z,zf_bulk4
        ldi
        ldi
zf_bulk4:
        bit 2,c                 ; 4 more than a multiple of 8: the loop's
        jr nz,zf_loop4          ; second half first
zf_loop:
        ldi
        ldi
        ldi
        ldi
zf_loop4:
        ldi
        ldi
        ldi
        ldi
        jp pe,zf_loop           ; until BC is 0
        jr zf_copied
zf_fill1:
        ld a,(hl)               ; the next byte of the stream is a bit byte:
        inc hl                  ; its bit 7 to the carry, the 1 shifted out
        rla                     ; of A below the other seven
        jr zf_back1
zf_fill2:
        ld a,(hl)               ; the same, for the copy's length
        inc hl
        rla
        jr zf_back2
zf_fill3:
        ld a,(hl)               ; the same, for the high part
        inc hl
        rla
        jr zf_back3

; The rest of a gamma code whose last 0-or-1 bit was a 0: BC holds the number
; so far (1, or the high part's seed). Returns with the number in BC, and the
; carry set when the code had at most four number bits (a number below 16),
; clear when it went through zf_long.
zf_more:
        add a,a                 ; the number's second bit
        rl c                    ; (below 16 for three bits: B stays 0)
        add a,a                 ; a 1 ends the code
        jr z,zf_fill4
zf_back4:
        ret c
        add a,a                 ; the third bit
        rl c
        add a,a
        jr z,zf_fill5
zf_back5:
        ret c
        add a,a                 ; the fourth bit
        rl c
        add a,a
        jr z,zf_fill6
zf_back6:
        ret c
zf_long:
        add a,a                 ; every further bit, through BC
        rl c
        rl b
        add a,a
        jr z,zf_fill7
zf_back7:
        jr nc,zf_long
        ccf                     ; a long code: the carry clear
        ret
zf_fill4:
        ld a,(hl)               ; new bit bytes within the gamma code
        inc hl
        rla
        jr zf_back4
zf_fill5:
        ld a,(hl)
        inc hl
        rla
        jr zf_back5
zf_fill6:
        ld a,(hl)
        inc hl
        rla
        jr zf_back6
zf_fill7:
        ld a,(hl)
        inc hl
        rla
        jr zf_back7
