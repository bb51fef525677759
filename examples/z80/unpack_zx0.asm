; unpack_zx0: unpacks a ZX0 stream (the payload of a block converted with
; compresszx0) to any address. 76 bytes.
;
; In:  HL = the stream (the block's TAG_address)
;      DE = where the unpacked bytes go
; Out: HL = the byte after the stream's last byte
;      DE = the byte after the last one written
;      A, BC and the flags changed; 6 bytes of stack used
;
; The stream is a series of commands: a literal run (bytes stored as they
; are), a copy from the last offset used, and a copy from a new offset. Control
; bits (command indicators and lengths) sit in bit bytes between the data
; bytes, read from bit 7 down; a number of 1 or more is an interlaced Elias
; gamma code: its leading 1 is implicit, then for each further bit a 0 and the
; bit, then a 1. The stream starts with a literal run; after it a 0 is a copy
; from the last offset, after a copy a 0 is a literal run; a 1 is always a
; new offset. Its high part is a gamma code with inverted data bits (256 ends
; the stream), its low part a byte whose bit 0 is the first bit of the
; copy's length less 1. The last offset starts at 1.
;
; To unpack in place, put the stream at the end of the area it unpacks into,
; with its last byte TAG_delta bytes after the last unpacked byte.
;
; A holds the bit byte being read, shifted up, with a 1 below its unread bits:
; when only that 1 is left, A is 80h and the next shift empties it. The stack
; holds the last offset, negated. zx0_next reads a command's indicator: after
; a 0 it returns with the length, after a 1 it goes on to zx0_new, which
; reads the new offset and its length and copies at zx0_copy.

unpack_zx0:
        ld bc,0FFFFh            ; the last offset starts at 1: -1
        push bc                 ; kept on the stack
        inc bc                  ; BC = 0, as every LDIR leaves it
        ld a,40h                ; one unread bit, a 0: the first literal run
zx0_literals:
        call zx0_next           ; a 0 and the run's length (a 1: zx0_new)
        ldir                    ; copies the run from the stream
        call zx0_next           ; a 0 and the copy's length (a 1: zx0_new)
zx0_copy:
        ex (sp),hl              ; HL = the offset, the stream on the stack
        push hl                 ; keeps the offset
        add hl,de               ; where the copy starts
        ldir                    ; copies, overlapping what it writes
        pop hl                  ; the offset
        ex (sp),hl              ; back on the stack, HL = the stream
        jr zx0_literals         ; a 0 next is a literal run
zx0_new:
        pop bc                  ; zx0_next's return address
        pop bc                  ; and the last offset: neither is needed
        ld c,0FEh               ; not 1: shifting in the high part's inverted
        call zx0_gamma          ; data bits makes C its complement
        inc c                   ; C = the high part, negated
        ret z                   ; 256 (FFh complemented): the end
        ld b,c                  ; 128 times the negated high part
        ld c,(hl)               ; plus half the low byte
        inc hl                  ; (the next byte of the stream)
        rr b                    ; is the offset, negated: the gamma code left
        rr c                    ; the carry set, which goes in at the top
        push bc                 ; the new last offset
        ld bc,1                 ; the length less 1: its first bit went to
        call nc,zx0_data        ; the carry, from bit 0 of the low byte
        inc bc                  ; the length
        jr zx0_copy             ; copies it
zx0_next:
        add a,a                 ; the command's indicator bit
        call z,zx0_load         ; (from a new bit byte when A is empty)
        jr c,zx0_new            ; a 1: a copy from a new offset
        inc c                   ; BC = 1, a gamma code's implicit leading 1
zx0_gamma:
        add a,a                 ; a 1 ends the code, a 0 says a bit follows
        call z,zx0_load         ; (from a new bit byte when A is empty)
        ret c                   ; BC = the number
zx0_data:
        add a,a                 ; the number's next bit
        call z,zx0_load         ; (from a new bit byte when A is empty)
        rl c                    ; goes in at the bottom of BC
        rl b                    ; and BC's top bit out
        jr zx0_gamma            ; then the next 1 or 0
zx0_load:
        ld a,(hl)               ; the next byte of the stream is a bit byte
        inc hl                  ; (after the data bytes read since the last)
        rla                     ; its bit 7 in the carry, the 1 below the rest
        ret                     ; with the bit in the carry
