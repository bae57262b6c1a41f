// The iCEBreaker as its host sees it: the FPGA's pins as read back from the bitstream, CTS# held low by the board.
`default_nettype none

module icebreaker_board (
    input  wire clk,
    input  wire rx,
    output wire tx,
    output wire cts_n,
    input  wire rts_n   // the FTDI chip's RTS# reaches the FPGA only through an open solder jumper
);

    // Nothing on the board takes RTS#; Verilator's lint leaves signals named unused_* alone.
    wire unused_rts_n = rts_n;

    icebreaker_chip fpga (.clk(clk), .rx(rx), .tx(tx));

    // R25 pulls the FTDI chip's CTS# to ground: the host may always send.
    assign cts_n = 1'b0;

endmodule

`default_nettype wire
